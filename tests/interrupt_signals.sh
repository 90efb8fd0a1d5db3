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
gen=$build/gen_users
cc=${CC:-cc}
for tool in "$gen" "$(command -v "$cc")"; do
  if [ ! -x "$tool" ]; then
    echo "skipped: $tool is missing"
    exit 0
  fi
done
export LC_ALL=C
work=$(mktemp -d)
cleanup() {
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
"$cc" -O2 -o states "$here/lib/record_states.c" || { echo "skipped: no C compiler"; exit 0; }

source "$here/lib/harness.sh"

# A million users, a tenth of them at level 20 and due for "20 10 0", and a
# trailing piece. Stamps are cleared, not restamped, so that runs made at
# different times leave the same bytes.
"$gen" original.dat 1000000 11 --level=20 --fraction=0.1 || exit 1
printf 'TAIL' >>original.dat
{ printf '\x00\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >KELVOR.DAT

cp original.dat SFUSERS.DAT
start=$(now_ns)
"$kelvor" 20 10 0 >complete.screen
rc=$?
run_ns=$(($(now_ns) - start))
[ "$rc" = 0 ] || { echo "FAIL: the complete run ended with $rc"; exit 1; }
mv SFUSERS.DAT complete.dat
mv KELVOR.LOG complete.log
echo "complete run: $((run_ns / 1000000)) ms"

# logged_users LOG: the user numbers of the log's lowered lines.
logged_users() { grep -a -o $'\xfe #[0-9]*' "$1" | sed 's/.*#//'; }
trailer_count() {
  grep -a -o -- '--- [0-9]* User(s) Changed' "$1" | tail -n 1 | cut -d' ' -f2
}

# Waits (up to 10 s) until PID catches SIGTERM: a signal sent before the
# program has set up its handlers would end it the default way, which tests
# the shell's timing, not the program.
wait_handlers() {
  local pid=$1 mask
  for _ in $(seq 2000); do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || return 0
    [ -z "$mask" ] && return 0
    (( (16#$mask >> 14) & 1 )) && return 0
    sleep 0.005
  done
}

# One run stopped by SIG after a random share of the complete run's time.
# Retried with a shorter delay when the run was over before the signal.
stop_run() {
  local sig=$1 try delay stopped_at
  for try in 1 2 3 4; do
    cp original.dat SFUSERS.DAT
    rm -f KELVOR.LOG
    delay=$(((run_ns / 10 + RANDOM % (run_ns / 2 / 1000000 + 1) * 1000000) / try))
    "$kelvor" 20 10 0 >stopped.screen &
    local pid=$!
    wait_handlers "$pid"
    sleep "$(secs "$delay")"
    kill -"$sig" "$pid"
    wait "$pid"
    local rc=$?
    stopped_at=$(grep -a -o -- '--- Error: Run Stopped At User #[0-9]*' KELVOR.LOG |
      sed 's/.*#//')
    if [ -z "$stopped_at" ] && [ "$rc" = 0 ]; then continue; fi
    [ "$rc" = 1 ] || fail "$sig: exit status $rc, expected 1"
    [ -n "$stopped_at" ] || { fail "$sig: no 'Run Stopped At' line"; return; }
    logged_users KELVOR.LOG >logged.txt
    local states
    states=$(./states original.dat complete.dat SFUSERS.DAT logged.txt)
    echo "$sig after $((delay / 1000000)) ms: stopped at user #$stopped_at; $states"
    eval "local ${states//[^a-z_=0-9 ]/}"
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
    return
  done
  fail "$sig: every run was over before the signal came"
}

for sig in INT TERM HUP; do stop_run "$sig"; done

# The utility stopped the same way, its clock held still so that its stamps
# are the same in both runs.
if command -v faketime >/dev/null; then
  utility() {
    printf 'Y20\r' | faketime '2024-05-01 12:00:00' sh -c 'echo $$ >pid; exec "$0" UTILITY' "$kelvor"
  }
  cp original.dat SFUSERS.DAT
  start=$(now_ns)
  utility >complete_u.screen || fail "the complete utility run failed"
  u_ns=$(($(now_ns) - start))
  mv SFUSERS.DAT complete_u.dat
  for try in 1 2 3 4; do
    cp original.dat SFUSERS.DAT
    rm -f pid
    utility >stopped_u.screen &
    runner=$!
    for _ in $(seq 200); do [ -s pid ] && break; sleep 0.01; done
    wait_handlers "$(cat pid)"
    sleep "$(secs $((u_ns / 3 / try)))"
    kill -TERM "$(cat pid)"
    wait "$runner"
    rc=$?
    states=$(./states original.dat complete_u.dat SFUSERS.DAT)
    eval "${states//[^a-z_=0-9 ]/}"
    [ "$rc" = 0 ] && [ "$undone" = 0 ] && continue
    echo "utility TERM: $states"
    [ "$rc" = 1 ] || fail "utility: exit status $rc, expected 1"
    [ "$torn" = 0 ] || fail "utility: $torn records torn"
    [ "$first_undone" = 0 ] || [ "$last_done" -lt "$first_undone" ] ||
      fail "utility: user #$last_done done after #$first_undone left undone"
    grep -q "^Changed $done Users Subscription Dates!" stopped_u.screen ||
      fail "utility: the closing line does not count $done: $(grep Changed stopped_u.screen)"
    break
  done
else
  echo "utility part skipped: faketime is not installed"
fi

# stopped_at_key MODE SIG FILE: the program waits for a key on an input that
# stays open; the signal ends it at once, exit status 1, FILE unchanged.
stopped_at_key() {
  local mode=$1 sig=$2 file=$3
  rm -f keys
  mkfifo keys
  sleep 30 >keys &
  holder=$!
  cp "$file" before
  "$kelvor" "$mode" <keys >key.screen &
  local pid=$!
  wait_handlers "$pid"
  sleep 0.3
  kill -"$sig" "$pid"
  local rc=0
  # Far more than the program needs, but a loaded machine may not run it
  # for a while; a program that kept waiting for a key would never end.
  for _ in $(seq 250); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$mode: still waiting 5 s after SIG$sig"
    kill -KILL "$pid"
  fi
  wait "$pid"
  rc=$?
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

[ "$failures" = 0 ] || exit 1
echo "interrupt_signals: ok"
