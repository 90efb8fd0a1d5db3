#!/usr/bin/env bash
# SIGKILL at random moments of a nightly run over a million users: whatever
# the moment, every record is either as it was or as a complete run leaves
# it (none torn), and the change log names exactly the users changed, less
# at most the one in hand, whose record was written and whose lines were
# not yet. Most kills are tied to how far the run has got (the log reaching
# a random size short of its full one), so that they land mid-walk whatever
# the machine's speed; the rest come after a random delay, anywhere from
# the start to past the end.
#   bash tests/interrupt_kill.sh <path-to-kelvor> <build-dir> [kills]
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$1")}")
kills=${3:-30}
here=$(cd "$(dirname "$0")" && pwd)
gen=$build/gen_users
cc=${CC:-cc}
if [ ! -x "$gen" ] || ! command -v "$cc" >/dev/null; then
  echo "skipped: gen_users or a C compiler is missing"
  exit 0
fi
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
"$cc" -O2 -o states "$here/lib/record_states.c" || { echo "skipped: no C compiler"; exit 0; }
"$cc" -O2 -o kill_when_grown "$here/lib/kill_when_grown.c" || { echo "skipped: no C compiler"; exit 0; }

source "$here/lib/harness.sh"

# A fifth of the users due, so that the walk writes often; stamps cleared,
# so that runs at different times leave the same bytes.
"$gen" original.dat 1000000 23 --level=20 --fraction=0.2 || exit 1
printf 'TAIL' >>original.dat
{ printf '\x00\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >KELVOR.DAT
cp original.dat SFUSERS.DAT
start=$(now_ns)
"$kelvor" 20 10 0 >/dev/null || { echo "FAIL: the complete run failed"; exit 1; }
run_ns=$(($(now_ns) - start))
mv SFUSERS.DAT complete.dat
log_bytes=$(stat -c %s KELVOR.LOG)
header_bytes=103
random() { echo $(((RANDOM * 32768 + RANDOM) % $1)); }

torn_total=0 before=0 during=0 after=0
for i in $(seq "$kills"); do
  cp original.dat SFUSERS.DAT
  rm -f KELVOR.LOG
  "$kelvor" 20 10 0 >/dev/null &
  pid=$!
  if [ $((i % 4)) = 0 ]; then
    # Anywhere from the start to a little past the complete run's length.
    delay=$(($(random $((run_ns * 11 / 10 / 1000))) * 1000))
    moment="after $((delay / 1000000)) ms"
    sleep "$(secs "$delay")"
    kill -KILL "$pid" 2>/dev/null
    midway=0
  else
    # Once the log holds the header and part of the users' lines, up to
    # nine tenths of them: the walk has begun and is far from its end.
    target=$((header_bytes + 1 + $(random $((log_bytes * 9 / 10 - header_bytes)))))
    moment="at $target log bytes"
    ./kill_when_grown "$pid" KELVOR.LOG "$target"
    midway=1
  fi
  wait "$pid" 2>/dev/null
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
  [ "$torn" = 0 ] || fail "kill $i $moment: $torn records torn"
  [ "$logged_not_done" = 0 ] ||
    fail "kill $i $moment: $logged_not_done logged users not changed"
  # Only the user in hand, the last one changed, may lack his lines.
  [ "$done_not_logged" = 0 ] ||
    { [ "$done_not_logged" = 1 ] && [ "$first_done_not_logged" = "$last_done" ]; } ||
    fail "kill $i $moment: $done_not_logged changed users not logged (the first #$first_done_not_logged, the last changed #$last_done)"
  [ "$midway" = 0 ] || { [ "$done" != 0 ] && [ "$undone" != 0 ]; } ||
    fail "kill $i $moment did not land mid-walk ($done done, $undone undone)"
  # The walk goes front to back: nothing done behind a user left undone.
  [ "$first_undone" = 0 ] || [ "$last_done" -lt "$first_undone" ] ||
    fail "kill $i: user #$last_done done behind #$first_undone left undone"
done
echo "complete run $((run_ns / 1000000)) ms; $kills kills: $before before the first change," \
  "$during mid-walk, $after after the last; $torn_total records torn"
[ "$during" -gt 0 ] || fail "no kill landed in the middle of the walk"
[ "$failures" = 0 ] || exit 1
echo "interrupt_kill: ok"
