#!/usr/bin/env bash
# A final screen nobody can read is a failure cron must hear of: with
# standard output closed or full, each mode still does its whole job, then
# ends with status 1 and one line that says the screen was lost and what
# was done all the same. --version and --help answer with status 0 and
# nothing on standard error, or fail the same way when their answer is lost.
set -uo pipefail
export LC_ALL=C
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/records.sh"
[ -w /dev/full ] || skip "no /dev/full"

lost="kelvor: standard output could not be written"
runs=0
# run WHAT KEYS REDIRECTION ARGS...: in a fresh night fixture ($dir), keys
# on standard input, standard error in $err; the status in $rc.
run() {
  local what=$1 keys=$2 redir=$3
  shift 3
  fail_context=$what
  runs=$((runs + 1))
  dir=$scratch/run$runs
  fresh_fixture "$dir" night_fixture
  cp "$dir/KELVOR.DAT" "$dir/settings.dat"
  printf '%s' "$keys" >"$scratch/keys"
  (cd "$dir" && eval "TERM=dumb timeout -k 5 10 \"\$kelvor\" \"\$@\" <\"\$scratch/keys\" 2>\"\$scratch/err\" $redir")
  rc=$?
  err=$(cat "$scratch/err")
}
want() {
  [ "$rc" = "$1" ] || fail "exit status $rc, expected $1"
  [ "$err" = "$2" ] || fail "standard error: '$err', expected '$2'"
}

for redir in '>&-' '>/dev/full'; do
  case $redir in
    '>&-') reason="it is closed" ;;
    *) reason="No space left on device" ;;
  esac

  run "night $redir" "" "$redir" 20 10 30
  want 1 "$lost: $reason (the night was done all the same)"
  [ "$(grep -c 'Security Lowered To 10 From 20' "$dir/logs/KELVOR.LOG")" = 3 ] ||
    fail "the log does not hold the three users"
  cmp -s "$dir/SFUSERS.DAT" "$dir/original.dat" && fail "nobody was lowered"

  run "utility $redir" $'Y20\r' "$redir" UTILITY
  want 1 "$lost: $reason (the utility was done all the same)"
  cmp -s "$dir/SFUSERS.DAT" "$dir/original.dat" && fail "nobody was restamped"

  # Key 1 turns a switch over, S saves.
  run "menu saving $redir" "1S" "$redir" CONFIG
  want 1 "$lost: $reason (the settings were saved all the same)"
  cmp -s "$dir/KELVOR.DAT" "$dir/settings.dat" && fail "the settings were not saved"

  run "menu quitting $redir" "1Q" "$redir" CONFIG
  want 1 "$lost: $reason (the menu was done all the same; it saved nothing)"
  cmp -s "$dir/KELVOR.DAT" "$dir/settings.dat" || fail "the settings changed"

  # A failure of the job itself keeps its own line.
  run "menu at the end of input $redir" "" "$redir" CONFIG
  want 1 "kelvor: keyboard input ended"
  run "usage box $redir" "" "$redir" 20 10
  want 2 "kelvor: usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY"

  run "--version $redir" "" "$redir" --version
  want 1 "$lost: $reason"
  run "--help $redir" "" "$redir" --help
  want 1 "$lost: $reason"
done

# Where the answer can be written: status 0, and nothing on standard error.
run "--version" "" '>"$scratch/out"' --version
want 0 ""
[ "$(cat "$scratch/out")" = "kelvor 1.20" ] || fail "says '$(cat "$scratch/out")'"
run "--help" "" '>"$scratch/out"' --help
want 0 ""
grep -qF 'Invaild Command Line:' "$scratch/out" || fail "no usage box"
grep -qE '^The manual: man kelvor \(/.*/man1/kelvor\.1\.gz\)$' "$scratch/out" || fail "no manual's place"
grep -qE '^KELVOR\.DOC: /.*/KELVOR\.DOC$' "$scratch/out" || fail "no KELVOR.DOC's place"
for other in --Version -version --help=x; do
  run "$other" "" '>/dev/null' "$other"
  want 2 "kelvor: usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY"
done
run "--help with more" "" '>/dev/null' --help CONFIG
want 2 "kelvor: usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY"

finish lost_screen
