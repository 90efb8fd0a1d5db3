#!/usr/bin/env bash
# SIGKILL at chosen moments of a nightly run over a million users: whatever
# the moment, every record is either as it was or as a complete run leaves
# it (none torn), and the change log names exactly the users changed, less
# at most the one in hand, whose record was written and whose lines were
# not yet.
#
# Every moment is tied to how far the run has got, never to a delay whose
# meaning depends on the machine's speed. Most are calls of the program's
# file I/O, picked at random and held there by the preload helper until the
# kill: a block read, a record's write, a user's log lines, the user file's
# close. A kill changes what is on disk only between such calls, so these
# reach every state that a kill at any instant can leave. The rest come as
# soon as the log reaches a random size, wherever the program is then.
#   bash tests/interrupt_kill.sh <path-to-kelvor> <build-dir> [kills]
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$1")}")
kills=${3:-25}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
gen=$build/gen_users
[ -x "$gen" ] || skip "gen_users is missing"
export LC_ALL=C
work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
build_fail_io "$work"
"${CC:-cc}" -O2 -o states "$here/lib/record_states.c" || skip "record_states does not build"
"${CC:-cc}" -O2 -o kill_when_grown "$here/lib/kill_when_grown.c" || skip "kill_when_grown does not build"

# A fifth of the users due, so that the walk writes often; stamps cleared,
# so that runs at different times leave the same bytes.
users=1000000
"$gen" original.dat "$users" 23 --level=20 --fraction=0.2 || exit 1
printf 'TAIL' >>original.dat
{ printf '\x00\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >KELVOR.DAT
cp original.dat SFUSERS.DAT
"$kelvor" 20 10 0 >/dev/null || { echo "FAIL: the complete run failed"; exit 1; }
mv SFUSERS.DAT complete.dat
log_bytes=$(stat -c %s KELVOR.LOG)
header_bytes=$(grep -a -b -m 1 $'^\xfe' KELVOR.LOG | cut -d: -f1)
lowered=$(grep -a -c $'^\xfe #' KELVOR.LOG)

gate=$work/gate
mkfifo "$gate"

torn_total=0 before=0 during=0 after=0
for i in $(seq "$kills"); do
  cp original.dat SFUSERS.DAT
  rm -f KELVOR.LOG "$gate".[0-9]*
  hold=() midway=1 target=0
  case $((i % 5)) in
    # A block read in the back half of the file, however large a block is:
    # some users are done by then, and some are left.
    1) user=$((users / 2 + $(random $((users / 2))) + 1))
      [ "$i" = 1 ] && user=1 midway=0  # once before anything was read
      moment="at the block read of user #$user"
      hold=(FAIL_IO_NAME=SFUSERS.DAT FAIL_IO_OP=pread FAIL_IO_AT=$(((user - 1) * 315))) ;;
    # From a hundredth of the file to nine tenths: lowered users on both
    # sides of the write.
    2) user=$((users / 100 + $(random $((users * 89 / 100))) + 1))
      moment="at the write of the first lowered user from #$user"
      hold=(FAIL_IO_NAME=SFUSERS.DAT FAIL_IO_OP=store FAIL_IO_AT=$(((user - 1) * 315))) ;;
    # After the header, one write a user; not the last user's, which would
    # leave nothing undone.
    3) n=$(($(random $((lowered - 1))) + 2))
      moment="at log write $n"
      hold=(FAIL_IO_NAME=KELVOR.LOG FAIL_IO_OP=write FAIL_IO_N=$n) ;;
    4) moment="at the user file's close" midway=0
      hold=(FAIL_IO_NAME=SFUSERS.DAT FAIL_IO_OP=close) ;;
    0) target=$((header_bytes + 1 + $(random $((log_bytes * 9 / 10 - header_bytes)))))
      moment="at $target log bytes" ;;
  esac
  kill_night "kill $i $moment" KELVOR.LOG "$target" "${hold[@]}"
  touch KELVOR.LOG
  # A kill can cut the log's last write short, even inside a number
  # ("#1234" left as "#12"): a user number counts only when the blank after
  # it was written.
  grep -a -o $'\xfe #[0-9]* ' KELVOR.LOG | sed 's/.*#//; s/ $//' >logged.txt
  states=$(./states original.dat complete.dat SFUSERS.DAT logged.txt)
  eval "${states//[^a-z_=0-9 ]/}"
  torn_total=$((torn_total + torn))
  if [ "$done" = 0 ]; then
    before=$((before + 1))
  elif [ "$undone" = 0 ]; then
    after=$((after + 1))
  else
    during=$((during + 1))
  fi
  what="kill $i $moment"
  [ "$torn" = 0 ] || fail "$what: $torn records torn"
  [ "$logged_not_done" = 0 ] || fail "$what: $logged_not_done logged users not changed"
  # Only the user in hand, the last one changed, may lack his lines.
  [ "$done_not_logged" = 0 ] ||
    { [ "$done_not_logged" = 1 ] && [ "$first_done_not_logged" = "$last_done" ]; } ||
    fail "$what: $done_not_logged changed users not logged (the first #$first_done_not_logged, the last changed #$last_done)"
  [ "$midway" = 0 ] || { [ "$done" != 0 ] && [ "$undone" != 0 ]; } ||
    fail "$what did not land mid-walk ($done done, $undone undone)"
  # The walk goes front to back: nothing done behind a user left undone.
  [ "$first_undone" = 0 ] || [ "$last_done" -lt "$first_undone" ] ||
    fail "$what: user #$last_done done behind #$first_undone left undone"
done
echo "$kills kills: $before before the first change, $during mid-walk, $after after the last;" \
  "$torn_total records torn"
finish interrupt_kill
