#!/usr/bin/env bash
# Started with standard input, output or error closed (as a careless cron
# line or daemon can start it), the program must behave as with /dev/null
# there: the menu and the utility end at once with status 1 for the end of
# input, nothing is saved, and no file the program opens takes the place of
# a standard stream; only a night whose standard output is closed ends
# with status 1 once its work is done, its final screen being lost. Each
# run gets 10 seconds.
set -uo pipefail
export LC_ALL=C
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/harness.sh"

printf '\x01\x00\x00\x00\x01\x00KELVOR.LOG' >"$scratch/settings"
head -c 40 /dev/zero >>"$scratch/settings"
# Three level-20 users stamped 1 February 1993.
for _ in 1 2 3; do
  printf '\x05Alice'
  head -c 108 /dev/zero | tr '\0' '\252'
  printf '\x14\x00'
  head -c 36 /dev/zero | tr '\0' '\252'
  printf '\x00\x00\x41\x1a'
  head -c 159 /dev/zero | tr '\0' '\252'
done >"$scratch/users"

# try WHAT EXPECTED-STATUS REDIRECTIONS ARGS...
try() {
  local what=$1 want=$2 redir=$3
  shift 3
  local dir=$scratch/$what
  mkdir -p "$dir"
  cp "$scratch/settings" "$dir/KELVOR.DAT"
  cp "$scratch/users" "$dir/SFUSERS.DAT"
  (cd "$dir" && eval "TERM=dumb timeout -k 5 10 \"\$kelvor\" \"\$@\" $redir")
  local rc=$?
  case $rc in
    124 | 137) fail "$what: still running after 10 seconds" ;;
    "$want") ;;
    *) fail "$what: exit status $rc, expected $want" ;;
  esac
  cmp -s "$scratch/settings" "$dir/KELVOR.DAT" || fail "$what: KELVOR.DAT changed"
  [ "$(wc -c <"$dir/SFUSERS.DAT")" = 945 ] || fail "$what: SFUSERS.DAT changed its size"
}

try config-stdin-closed 1 '<&- >/dev/null' CONFIG
try config-all-closed 1 '<&- >&- 2>&-' CONFIG
try utility-stdin-closed 1 '<&- >/dev/null' UTILITY
# Without standard output the night is still done, but its final screen is
# lost, which cron must hear of: status 1.
for redir in '<&- >/dev/null' '>&-' '2>&- >/dev/null' '<&- >&- 2>&-'; do
  want=0
  [[ " $redir" != *' >&-'* ]] || want=1
  try "run $redir" "$want" "$redir" 20 10 30
  cmp -s "$scratch/users" "$scratch/run $redir/SFUSERS.DAT" && fail "run $redir: nobody lowered"
  [ "$(grep -c 'Security Lowered To 10 From 20' "$scratch/run $redir/KELVOR.LOG")" = 3 ] ||
    fail "run $redir: the log does not hold the three users"
done

finish closed_fds
