#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP during a nightly run over a million users, and
# SIGTERM during the utility's walk: the walk stops between two users, with
# every user before the one it names as a complete run leaves them, every
# user from it on untouched, the log naming it ("--- Error: Run Stopped At
# User #N") and counting what was done, and exit status 1. Then a stop at
# the menu and at the utility's question: the program ends at once, exit
# status 1, nothing saved.
#   bash tests/interrupt_signals.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$1")}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
gen=$build/gen_users
[ -x "$gen" ] || skip "gen_users is missing"
export LC_ALL=C
work=$(mktemp -d)
cleanup() {
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null && forget_fake_time "$pid"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
build_fail_io "$work"
"${CC:-cc}" -O2 -o states "$here/lib/record_states.c" || skip "record_states does not build"
gate=$work/gate
mkfifo "$gate"

# A million users, a tenth of them at level 20 and due for "20 10 0", and a
# trailing piece. Stamps are cleared, not restamped, so that runs made at
# different times leave the same bytes.
"$gen" original.dat 1000000 11 --level=20 --fraction=0.1 || exit 1
printf 'TAIL' >>original.dat
{ printf '\x00\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >KELVOR.DAT

cp original.dat SFUSERS.DAT
"$kelvor" 20 10 0 >complete.screen
rc=$?
[ "$rc" = 0 ] || { echo "FAIL: the complete run ended with $rc"; exit 1; }
mv SFUSERS.DAT complete.dat
mv KELVOR.LOG complete.log

# logged_users LOG: the user numbers of the log's lowered lines.
logged_users() { grep -a -o $'\xfe #[0-9]*' "$1" | sed 's/.*#//'; }
trailer_count() {
  grep -a -o -- '--- [0-9]* User(s) Changed' "$1" | tail -n 1 | cut -d' ' -f2
}

# held_run USER KEYS ARGS...: kelvor ARGS in the background ($pid), keys
# from the file KEYS, held by the preload helper at the block read that
# reaches that user. $clock, when set, is the time the program's clock
# starts at; libfaketime goes into the program alone, not into env, which
# would leave its shared state behind when it execs the program.
clock=
held_run() {
  local user=$1 keys=$2 faked=()
  shift 2
  rm -f "$gate".[0-9]*
  [ -n "$clock" ] && faked=(LD_PRELOAD="$fail_io $libfaketime" FAKETIME="@$clock" DONT_FAKE_MONOTONIC=1)
  env FAIL_IO_NAME=SFUSERS.DAT FAIL_IO_OP=pread FAIL_IO_AT=$(((user - 1) * 315)) \
    FAIL_IO_HOLD="$gate" LD_PRELOAD="$fail_io" "${faked[@]}" "$kelvor" "$@" <"$keys" &
  pid=$!
}

# stop_run SIG USER: one run held mid-walk at USER's block, sent SIG there
# and let go. The walk must stop at the next user boundary, at or before
# USER, since that block is the first read after the signal.
stop_run() {
  local sig=$1 user=$2 stopped_at rc
  cp original.dat SFUSERS.DAT
  rm -f KELVOR.LOG
  held_run "$user" /dev/null 20 10 0 >stopped.screen 2>stopped.err
  held "$gate" 1 || return
  kill -"$sig" "$pid"
  held_signalled "$gate" 1
  release "$gate"
  wait "$pid"
  rc=$?
  pid=
  stopped_at=$(grep -a -o -- '--- Error: Run Stopped At User #[0-9]*' KELVOR.LOG | sed 's/.*#//')
  [ "$rc" = 1 ] || fail "$sig: exit status $rc, expected 1"
  [ -n "$stopped_at" ] || { fail "$sig: no 'Run Stopped At' line"; return; }
  [ "$stopped_at" -le "$user" ] || fail "$sig: stopped at user #$stopped_at, after #$user"
  logged_users KELVOR.LOG >logged.txt
  local states
  states=$(./states original.dat complete.dat SFUSERS.DAT logged.txt)
  echo "$sig held at user #$user: stopped at user #$stopped_at; $states"
  eval "local ${states//[^a-z_=0-9 ]/}"
  [ "$done" -gt 0 ] || fail "$sig: nobody was lowered before the stop"
  [ "$torn" = 0 ] || fail "$sig: $torn records torn"
  # Before the user named: all done; from it on: none.
  [ "$last_done" -lt "$stopped_at" ] || fail "$sig: user #$last_done done, at or after #$stopped_at"
  [ "$first_undone" = 0 ] || [ "$first_undone" -ge "$stopped_at" ] ||
    fail "$sig: user #$first_undone left undone before #$stopped_at"
  # The log tells of exactly the users done, and counts them.
  [ "$logged_not_done" = 0 ] || fail "$sig: $logged_not_done logged users not done"
  [ "$(wc -l <logged.txt)" = "$done" ] || fail "$sig: $(wc -l <logged.txt) logged, $done done"
  [ "$(trailer_count KELVOR.LOG)" = "$done" ] || fail "$sig: trailer counts $(trailer_count KELVOR.LOG), $done done"
  # The lines it has are the complete run's first ones, then the stop
  # line and the trailer close the log.
  local lines
  lines=$(grep -a -c $'^\xfe' KELVOR.LOG)
  cmp -s <(grep -a $'^\xfe' KELVOR.LOG) <(grep -a $'^\xfe' complete.log | head -n "$lines") ||
    fail "$sig: the log's lines are not the complete run's first ones"
  tail -c 200 KELVOR.LOG | tr -d '\r' | tail -n 3 | head -n 2 >tail.txt
  printf -- '--- Error: Run Stopped At User #%s\n--- %s User(s) Changed\n' "$stopped_at" "$done" |
    cmp -s - tail.txt || fail "$sig: the log does not end with the stop line and trailer"
  grep -q 'Done Processing!' stopped.screen || fail "$sig: no 'Done Processing!' on the screen"
  grep -q "Total Users Lowered $done " stopped.screen ||
    fail "$sig: the screen's count is not $done: $(sed -n 18p stopped.screen)"
  # The status line and standard error say where the night stopped.
  grep -q "Status Run Stopped At User #$stopped_at " stopped.screen ||
    fail "$sig: the status line is not the stop's: $(sed -n 17p stopped.screen)"
  [ "$(cat stopped.err)" = "kelvor: stopped by SIG$sig at user #$stopped_at" ] ||
    fail "$sig: standard error '$(cat stopped.err)'"
}

# Held anywhere from a tenth of the file on, so that some users were done.
for sig in INT TERM HUP; do stop_run "$sig" $((100000 + (RANDOM * 32768 + RANDOM) % 900000)); done

# The utility stopped the same way, its clock held still so that its stamps
# are the same in both runs.
if [ -z "$libfaketime" ]; then
  skip_part "the utility's walk: libfaketime is not installed"
else
  cp original.dat SFUSERS.DAT
  printf 'Y20\r' >keys
  fake_time '2024-05-01 12:00:00' "$kelvor" UTILITY <keys >complete_u.screen || fail "the complete utility run failed"
  mv SFUSERS.DAT complete_u.dat
  cp original.dat SFUSERS.DAT
  user=$((100000 + (RANDOM * 32768 + RANDOM) % 900000))
  clock='2024-05-01 12:00:00' held_run "$user" keys UTILITY >stopped_u.screen
  if held "$gate" 1; then
    kill -TERM "$pid"
    held_signalled "$gate" 1
    release "$gate"
    wait "$pid"
    rc=$?
    pid=
    states=$(./states original.dat complete_u.dat SFUSERS.DAT)
    echo "utility TERM held at user #$user: $states"
    eval "${states//[^a-z_=0-9 ]/}"
    [ "$rc" = 1 ] || fail "utility: exit status $rc, expected 1"
    [ "$done" -gt 0 ] && [ "$undone" -gt 0 ] || fail "utility: not stopped mid-walk"
    [ "$torn" = 0 ] || fail "utility: $torn records torn"
    [ "$first_undone" = 0 ] || [ "$last_done" -lt "$first_undone" ] ||
      fail "utility: user #$last_done done after #$first_undone left undone"
    grep -q "^Changed $done Users Subscription Dates!" stopped_u.screen ||
      fail "utility: the closing line does not count $done: $(grep Changed stopped_u.screen)"
  fi
fi

# stopped_at_key MODE SIG FILE: the program waits for a key on an input that
# stays open; the signal ends it at once, exit status 1, FILE unchanged.
stopped_at_key() {
  local mode=$1 sig=$2 file=$3
  rm -f keys
  mkfifo keys
  sleep 600 >keys &
  holder=$!
  cp "$file" before
  "$kelvor" "$mode" <keys >key.screen &
  pid=$!
  # Sent once it waits for a key: the question or the menu is up.
  wait_until 30 "$mode: never waited for a key" in_key_wait "$pid"
  kill -"$sig" "$pid"
  # A program that kept waiting for a key would never end.
  if ! wait_until 30 "$mode: still waiting after SIG$sig" ended "$pid"; then
    kill -KILL "$pid"
  fi
  wait "$pid"
  rc=$?
  pid=
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  holder=
  [ "$rc" = 1 ] || fail "$mode: exit status $rc after SIG$sig, expected 1"
  cmp -s before "$file" || fail "$mode: $file changed after SIG$sig"
}
cp original.dat SFUSERS.DAT
stopped_at_key CONFIG HUP KELVOR.DAT
grep -q 'Please Make A Selection:' key.screen || fail "CONFIG: the menu was not shown"
stopped_at_key UTILITY INT SFUSERS.DAT
grep -q 'Do You Wish To Continue' key.screen || fail "UTILITY: the question was not shown"

finish interrupt_signals
