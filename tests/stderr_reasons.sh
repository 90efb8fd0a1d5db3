#!/usr/bin/env bash
# The real binary's standard error: one "kelvor: " line for each way out
# with status 1 that the in-process tests cannot reach as a process does
# (settings that are no file, a lock held by another process, a closed
# keyboard, a stop signal at the menu), nothing for status 0, and standard
# output unchanged. Also: two runs at once over one user file never log a
# user twice, and a run started while another is under way ends at once.
#   bash tests/stderr_reasons.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_tools flock mkfifo
require_fake_time
export LC_ALL=C TERM=dumb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build_fail_io "$work"
source "$here/lib/records.sh"

# fresh: a clean folder $work/d with the night's fixture.
fresh() { fresh_fixture "$work/d" night_fixture; }

# run ARGS...: one run in $work/d on 31 March 1993, keys from $keys (none
# by default); its status in $rc, its outputs in out.txt and err.txt.
keys=/dev/null
run() {
  (cd "$work/d" && fake_time '1993-03-31 22:15:42' "$kelvor" "$@" <"$keys" >out.txt 2>err.txt)
  rc=$?
}

# want RC LINE: the status and the one line on standard error ("" for none).
want() {
  [ "$rc" = "$1" ] || fail "exit status $rc, expected $1"
  local got
  got=$(cat "$work/d/err.txt")
  [ "$got" = "$2" ] || fail "standard error '$got', expected '$2'"
  [ -z "$2" ] || [ "$(wc -l <"$work/d/err.txt")" = 1 ] || fail "more than one line on standard error"
}
# untouched: the user file as it was and no log written.
untouched() {
  cmp -s "$work/d/SFUSERS.DAT" "$work/d/original.dat" || fail "the user file was changed"
  [ ! -e "$work/d/logs/KELVOR.LOG" ] || fail "a log was created"
}
shows() { grep -qF -- "$1" "$work/d/out.txt" || fail "the screen does not show '$1'"; }

# --- Status 0: nothing on standard error, the screens as always.
fail_context="a clean night"
fresh
run 20 10 30
want 0 ""
cmp -s "$work/d/SFUSERS.DAT" "$work/d/expected.dat" || fail "the user file is not as expected"
cmp -s "$work/d/logs/KELVOR.LOG" "$work/d/expected.log" || fail "the log is not as expected"
shows "Done Processing!"
for case in "menu quit:CONFIG:Q" "utility answered N:UTILITY:N"; do
  IFS=: read -r fail_context arg typed <<<"$case"
  fresh
  printf '%s' "$typed" >"$work/typed"
  keys=$work/typed run "$arg"
  want 0 ""
done

# --- The usage box: status 2 and its line, so that cron mails a night that
# never ran; the box on standard output as always.
fail_context="usage box"
fresh
run BAD
want 2 "kelvor: usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY"
shows "Invaild Command Line:"
untouched

# --- Settings that cannot be loaded stop the night before anything else.
for kind in folder fifo unreadable; do
  fail_context="KELVOR.DAT as a $kind"
  fresh
  case $kind in
    folder) rm "$work/d/KELVOR.DAT"; mkdir "$work/d/KELVOR.DAT"; reason="Is a directory" ;;
    fifo) rm "$work/d/KELVOR.DAT"; mkfifo "$work/d/KELVOR.DAT"; reason="not a regular file" ;;
    unreadable) reason="Permission denied" ;;  # an open failed with EACCES
  esac
  [ $kind != unreadable ] || cp "$work/d/KELVOR.DAT" "$work/settings.before"
  if [ $kind = unreadable ]; then
    (cd "$work/d" && FAIL_IO_NAME=KELVOR.DAT FAIL_IO_OP=open FAIL_IO_ERRNO=13 \
      LD_PRELOAD=$fail_io "$kelvor" 20 10 30 </dev/null >out.txt 2>err.txt)
    rc=$?
  else
    run 20 10 30
  fi
  want 1 "kelvor: $work/d/KELVOR.DAT: $reason"
  untouched
  shows "Error Opening KELVOR.DAT; Or Could Not Locate It."
  case $kind in
    folder) [ -d "$work/d/KELVOR.DAT" ] || fail "the folder was replaced" ;;
    fifo) [ -p "$work/d/KELVOR.DAT" ] || fail "the named pipe was replaced" ;;
    unreadable) cmp -s "$work/d/KELVOR.DAT" "$work/settings.before" || fail "the settings file was rewritten" ;;
  esac
  # The menu and the utility go on all the same.
  printf 'Q' >"$work/typed"
  keys=$work/typed run CONFIG
  [ "$rc" = 0 ] || fail "CONFIG ended with status $rc"
done

# --- A settings file too short to hold the three switches is no settings.
fail_context="a 3-byte KELVOR.DAT"
fresh
head -c 3 "$work/d/KELVOR.DAT" >"$work/short" && mv "$work/short" "$work/d/KELVOR.DAT"
run 20 10 30
want 1 "kelvor: $work/d/KELVOR.DAT: holds no settings (3 bytes)"
untouched
shows "Error Opening KELVOR.DAT; Or Could Not Locate It."
[ "$(stat -c %s "$work/d/KELVOR.DAT")" = 3 ] || fail "the settings file was rewritten"

# --- A first start on a full disk leaves no settings file behind. A file
# size limit fails every write to a file as a full disk would (SIGXFSZ
# ignored: EFBIG); the screen goes to /dev/null and the reason through a
# pipe, neither of which the limit reaches.
fail_context="a first start on a full disk"
fresh
rm "$work/d/KELVOR.DAT"
ls -A "$work/d" >"$work/entries.before"
(cd "$work/d" && (trap '' XFSZ; ulimit -f 0; exec "$kelvor" 20 10 30 </dev/null >/dev/null) 2>&1 | cat >"$work/err.txt"; exit "${PIPESTATUS[0]}")
rc=$?
cp "$work/err.txt" "$work/d/err.txt"
want 1 "kelvor: $work/d/KELVOR.DAT: File too large"
untouched
ls -A "$work/d" | grep -vx err.txt >"$work/entries.after"
cmp -s "$work/entries.before" "$work/entries.after" || fail "the start left a file behind: $(cat "$work/entries.after")"
# Room again: the next start makes the defaults, whole.
run CONFIG
[ "$(stat -c %s "$work/d/KELVOR.DAT")" = 56 ] || fail "the settings file was not made whole"
[ "$(head -c 6 "$work/d/KELVOR.DAT" | od -An -tx1 | tr -d ' ')" = 010001000100 ] || fail "the switches are not the defaults"

# --- The first night with the default log path, which names a DOS folder.
fail_context="the default log path"
fresh
rm "$work/d/KELVOR.DAT"
if [ -e /SF ]; then
  skip_part "/SF exists on this machine"
else
  run 20 10 30
  want 1 "kelvor: change log /SF/WORK/KELVOR.LOG: No such file or directory (set its path with kelvor CONFIG)"
  cmp -s "$work/d/SFUSERS.DAT" "$work/d/original.dat" || fail "the user file was changed"
fi

# --- Keys that end, a stop at the menu, a save that fails.
fail_context="keys end"
fresh
run CONFIG
want 1 "kelvor: keyboard input ended"
printf 'Y' >"$work/typed"
keys=$work/typed run UTILITY
want 1 "kelvor: keyboard input ended"

fail_context="a save that fails"
fresh
printf 'S' >"$work/typed"
(cd "$work/d" && FAIL_IO_NAME=KELVOR.DAT FAIL_IO_OP=pwrite FAIL_IO_ERRNO=28 \
  LD_PRELOAD=$fail_io "$kelvor" CONFIG <"$work/typed" >out.txt 2>err.txt)
rc=$?
want 1 "kelvor: $work/d/KELVOR.DAT: not saved: No space left on device"
shows "Error Saving KELVOR.DAT!"

fail_context="SIGTERM at the menu"
fresh
mkfifo "$work/keys"
(cd "$work/d" && exec "$kelvor" CONFIG <"$work/keys" >out.txt 2>err.txt) &
pid=$!
exec 3>"$work/keys"
wait_until 30 "the menu never waited for a key" in_key_wait "$pid"
wait_until 30 "no handler for SIGTERM" catches_stop_signals "$pid"
kill -TERM "$pid"
wait "$pid"
rc=$?
exec 3>&-
rm "$work/keys"
want 1 "kelvor: stopped by SIGTERM"

# --- One walking run at a time.
locked="kelvor: another kelvor is running in $work/d (KELVOR.DAT is locked)"
fail_context="another process holds the lock"
fresh
mkfifo "$work/held"
flock -x "$work/d/KELVOR.DAT" -c "cat '$work/held' >/dev/null" &
holder=$!
exec 4>"$work/held"
wait_until 30 "flock never took the lock" sh -c "! flock -n -x '$work/d/KELVOR.DAT' true"
run 20 10 30
want 1 "$locked"
shows "KELVOR Is Already Running; Try Again Later."
untouched
printf 'Y20\r' >"$work/typed"
keys=$work/typed run UTILITY
want 1 "$locked"
cmp -s "$work/d/SFUSERS.DAT" "$work/d/original.dat" || fail "the utility changed the user file"
printf 'Q' >"$work/typed"
keys=$work/typed run CONFIG
want 0 ""
exec 4>&-
wait "$holder"
rm "$work/held"

# A night held at its first read of the user file: a second night and a
# utility started meanwhile end at once; the first then finishes alone.
fail_context="runs started during a night"
fresh
gate=$work/gate
mkfifo "$gate"
(cd "$work/d" && FAIL_IO_NAME=SFUSERS.DAT FAIL_IO_OP=pread FAIL_IO_N=1 FAIL_IO_HOLD="$gate" \
  LD_PRELOAD=$fail_io fake_time '1993-03-31 22:15:42' "$kelvor" 20 10 30 </dev/null >first.txt 2>first.err) &
first=$!
held "$gate" 1
run 20 10 30
want 1 "$locked"
printf 'Y20\r' >"$work/typed"
keys=$work/typed run UTILITY
want 1 "$locked"
release "$gate"
wait "$first"
[ $? = 0 ] || fail "the first night did not finish with status 0"
[ ! -s "$work/d/first.err" ] || fail "the first night wrote to standard error"
cmp -s "$work/d/SFUSERS.DAT" "$work/d/expected.dat" || fail "the user file is not as one night leaves it"
cmp -s "$work/d/logs/KELVOR.LOG" "$work/d/expected.log" || fail "the log is not one night's"

# Two nights started together over 200,000 users: whichever overlaps the
# other ends at once; between them every lowered user is logged once.
fail_context="two nights started together"
rm -rf "$work/d"
mkdir -p "$work/d/logs"
(cd "$work/d" && "$build/gen_users" SFUSERS.DAT 200000 7 --bbs-levels >/dev/null) ||
  fail "gen_users failed"
{ printf '\x01\x00\x00\x00\x01\x00%s' 'LOGS\KELVOR.LOG'; head -c 35 /dev/zero; } >"$work/d/KELVOR.DAT"
for i in 1 2; do
  (cd "$work/d" && exec "$kelvor" 20 10 30 </dev/null >"out$i.txt" 2>"err$i.txt") &
  pids[i]=$!
done
for i in 1 2; do
  wait "${pids[i]}"
  rcs[i]=$?
  if [ "${rcs[i]}" = 1 ]; then
    [ "$(cat "$work/d/err$i.txt")" = "$locked" ] || fail "run $i: status 1 with '$(cat "$work/d/err$i.txt")'"
    grep -qF "KELVOR Is Already Running; Try Again Later." "$work/d/out$i.txt" ||
      fail "run $i: status 1 without the message"
  elif [ "${rcs[i]}" != 0 ]; then
    fail "run $i: exit status ${rcs[i]}"
  fi
done
[ "${rcs[1]}${rcs[2]}" != 11 ] || fail "both runs found the other running"
dupes=$(LC_ALL=C grep -a -o $'\xfe #[0-9]* ' "$work/d/logs/KELVOR.LOG" | sort | uniq -d | wc -l)
[ "$dupes" = 0 ] || fail "$dupes users logged twice"
lowered=$(LC_ALL=C grep -a -c $'\xfe #' "$work/d/logs/KELVOR.LOG")
[ "$lowered" -gt 0 ] || fail "nobody was lowered: the fixture tests nothing"

fail_context=
finish stderr_reasons
