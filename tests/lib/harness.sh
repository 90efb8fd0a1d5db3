# Sourced by every end-to-end script: failure counting, skips, bounded
# waits, the fixed clock, tmux servers and the preload helper.
#
# No wait here runs on forever and none stands in for an event by sleeping:
# each polls for what it waits for and, after its limit, fails with a
# message. The limits are far above what an idle machine needs, so that a
# loaded one or a sanitizer build does not fail them.

# fail MESSAGE: reports one failed check; the script goes on and ends with
# status 1 if $failures is not 0. $fail_context, when set, leads the line.
failures=0
fail() {
  echo "FAIL: ${fail_context:+$fail_context: }$*"
  failures=$((failures + 1))
}

# finish NAME: the script's last line: status 1 after any failure, else
# the skip status if a part was skipped.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures failure(s)"
    exit 1
  fi
  if [ -n "$skipped_parts" ]; then
    echo "$1: ok, but skipped:$skipped_parts"
    exit 77
  fi
  echo "$1: ok"
  exit 0
}

# skip REASON: ends the script as skipped. ctest counts status 77 as a skip
# (SKIP_RETURN_CODE), and CI fails on any skip: there a skip is a missing
# install step, not a pass.
skip() {
  echo "skipped: $*"
  exit 77
}

# skip_part REASON: notes a part of the script left out; the rest runs, and
# the script then ends as skipped.
skipped_parts=
skip_part() {
  echo "skipped part: $*"
  skipped_parts+=" ($*)"
}

# require_tools TOOL...: skips the script when a tool is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
}

# use_utf8_locale: exports LC_ALL as a UTF-8 locale the machine has (the
# glyphs are UTF-8 only where the locale says so), or skips.
use_utf8_locale() {
  local l
  for l in C.UTF-8 C.utf8 en_US.UTF-8 en_US.utf8; do
    if locale -a 2>/dev/null | grep -qix "$l"; then
      export LC_ALL=$l
      return 0
    fi
  done
  skip "no UTF-8 locale"
}

# now_ns: the wall clock in nanoseconds. secs NS: NS as seconds.
now_ns() { date +%s%N; }
secs() { awk -v n="$1" 'BEGIN { printf "%.4f", n / 1e9 }'; }

# wait_until SECONDS MESSAGE COMMAND...: until COMMAND succeeds; after
# SECONDS, fails with MESSAGE and returns 1.
wait_until() {
  local limit=$1 message=$2 end
  shift 2
  end=$(($(date +%s%N) + limit * 1000000000))
  until "$@"; do
    if [ "$(date +%s%N)" -ge "$end" ]; then
      fail "$message (after ${limit} s)"
      return 1
    fi
    sleep 0.02
  done
}

# proc_state PID: the process's state letter (S, R, T, Z...); empty once it
# is gone.
proc_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
# in_key_wait PID: true while PID waits in poll(), as the program does for
# a key and for nothing else.
in_key_wait() { grep -q poll "/proc/$1/wchan" 2>/dev/null; }
# ended PID: true once PID is gone (or a zombie).
ended() {
  local s
  s=$(proc_state "$1")
  [ -z "$s" ] || [ "$s" = Z ]
}
# catches_stop_signals PID: true once PID has its SIGTERM handler, so that a
# signal tests the program and not the shell's timing.
catches_stop_signals() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}

# The preloaded helpers below come before a sanitizer's runtime in the
# library list, which it refuses unless told that this is meant.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# --- The fixed clock.
# The faketime wrapper keeps its shared clock in a named semaphore and
# shared memory under /dev/shm, which it leaks whenever it is signalled or a
# run fails; once process ids repeat, a later run fails on "sem_open: File
# exists". The library preloaded with FAKETIME starts each program's clock
# at the time given. It still makes such a pair, named by the process id,
# in the first process that loads it, and removes it when that process
# exits: so it is preloaded into the program alone, never into a process
# that execs another (env, sh -c "exec ..."), and a faked program that a
# script kills has its pair removed with forget_fake_time.
libfaketime=
for _lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib*/faketime/libfaketime.so.1; do
  [ -f "$_lib" ] && { libfaketime=$_lib; break; }
done
unset _lib
faketime() {
  echo "FAIL: call fake_time, not the faketime wrapper (it leaves semaphores in /dev/shm)"
  exit 2
}
# require_fake_time: skips when libfaketime is not installed.
require_fake_time() { [ -n "$libfaketime" ] || skip "libfaketime is not installed (package faketime)"; }
# forget_fake_time PID: removes what libfaketime left for PID, killed.
forget_fake_time() { rm -f "/dev/shm/faketime_shm_$1" "/dev/shm/sem.faketime_sem_$1"; }
# fake_time_env WHEN: the environment words, quoted for a shell command
# line (a tmux pane's), that fix the clock at WHEN for a program.
fake_time_env() {
  printf "LD_PRELOAD='%s%s' FAKETIME='@%s' DONT_FAKE_MONOTONIC=1" \
    "$libfaketime" "${LD_PRELOAD:+ $LD_PRELOAD}" "$1"
}
# fake_time WHEN COMMAND...: runs COMMAND with the clock at WHEN (local
# time) when it starts. The monotonic clock stays real: the display paces
# its frames by it.
fake_time() {
  local when=$1
  shift
  LD_PRELOAD="$libfaketime${LD_PRELOAD:+ $LD_PRELOAD}" FAKETIME="@$when" DONT_FAKE_MONOTONIC=1 "$@"
}

# --- Fixtures (tests/lib/*_fixture.sh).
# fresh_fixture DIR FIXTURE: DIR emptied and made anew with that fixture's
# files, and the user file kept as DIR/original.dat to compare with.
fresh_fixture() {
  local lib
  lib=$(dirname "${BASH_SOURCE[0]}")
  rm -rf "$1"
  mkdir "$1"
  (cd "$1" && source "$lib/$2.sh" && cp SFUSERS.DAT original.dat)
}

# --- The preload helper (tests/lib/fail_io.c).
# build_fail_io DIR: builds DIR/fail_io.so, or skips.
build_fail_io() {
  local cc=${CC:-cc} src
  src=$(dirname "${BASH_SOURCE[0]}")/fail_io.c
  command -v "$cc" >/dev/null 2>&1 || skip "no C compiler ($cc)"
  "$cc" -shared -fPIC -O2 -o "$1/fail_io.so" "$src" -ldl || skip "the preload library does not build here"
  fail_io=$1/fail_io.so
}
# A run held by FAIL_IO_HOLD=GATE stops at each chosen call, creates
# GATE.1, GATE.2, ... and goes on when released.
# held GATE K: waits until the run is held the K-th time.
held() { wait_until 60 "the run never reached hold $2" test -e "$1.$2"; }
# held_signalled GATE K: waits until a signal reached the run held the K-th
# time (a key's signal goes through the terminal, later than send-keys ends).
held_signalled() { wait_until 60 "no signal reached the run at hold $2" test -e "$1.$2.signal"; }
# release GATE: lets the held run go on.
release() { timeout 60 sh -c ': >"$1"' release "$1" || fail "the held run did not take its release"; }

# --- Killed nights (the journal and the log after a SIGKILL).
# kill_night WHAT FILE BYTES [VAR=VALUE...]: runs the walking run
# "${run_cmd[@]}" (by default "$kelvor 20 10 0") in this folder, with the
# keys "$run_keys" (none by default) on its standard input, and kills it with
# SIGKILL: with VAR=VALUE (the preload helper's FAIL_IO_* settings) once it
# is held at that call, with $gate as its gate; without, as soon as FILE has
# grown to BYTES. $pid is the run's while it runs, for the script's exit
# trap. WHAT names the moment in a failure.
random() { echo $(((RANDOM * 32768 + RANDOM) % $1)); }
held_or_gone() { [ -e "$gate.1" ] || ended "$pid"; }
kill_night() {
  local what=$1 file=$2 bytes=$3
  shift 3
  local cmd=("$kelvor" 20 10 0)
  [ -z "${run_cmd+set}" ] || cmd=("${run_cmd[@]}")
  if [ $# -gt 0 ]; then
    env "$@" FAIL_IO_HOLD="$gate" LD_PRELOAD="$fail_io" "${cmd[@]}" \
      < <(printf "${run_keys:-}") >/dev/null &
    pid=$!
    wait_until 120 "$what: the run was neither held nor over" held_or_gone
    kill -KILL "$pid" 2>/dev/null
  else
    "${cmd[@]}" < <(printf "${run_keys:-}") >/dev/null &
    pid=$!
    ./kill_when_grown "$pid" "$file" "$bytes"
  fi
  wait "$pid" 2>/dev/null
  pid=
}

# --- tmux.
# tmux_scratch NAME: a scratch folder $work and a tmux server of this
# script's own ($socket, so that scripts can run side by side), both gone at
# exit.
tmux_scratch() {
  work=$(mktemp -d)
  tmux_name="kelvor-$1-$$"
  tmux_servers=0
  socket=$tmux_name-0
  trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}
# new_tmux_server: the next session goes on a server of its own: a new
# session on a server still shutting down after kill-server fails.
new_tmux_server() {
  tmux -L "$socket" kill-server 2>/dev/null
  tmux_servers=$((tmux_servers + 1))
  socket=$tmux_name-$tmux_servers
}
# The panes' commands run in bash, which a trapped SIGINT keeps alive to
# write down the program's exit status after Ctrl+C (sh may be dash).
tmx() { SHELL=/bin/bash tmux -L "$socket" -f /dev/null "$@"; }
# pane: the picture of session "k", blanks at the ends of rows dropped.
pane() { tmx capture-pane -p -t k | sed 's/ *$//'; }
pane_shows() { pane | grep -qF -- "$1"; }
# wait_for TEXT: until the pane shows TEXT; else fails and shows the pane.
wait_for() {
  wait_until 30 "the terminal never showed '$1'" pane_shows "$1" && return 0
  pane
  return 1
}
# wait_file FILE: until FILE is not empty (a pane's command writes it).
wait_file() { wait_until 60 "never written: $1" test -s "$1"; }
