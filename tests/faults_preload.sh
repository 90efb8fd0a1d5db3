#!/usr/bin/env bash
# Failed file calls in the real binary: a small LD_PRELOAD library fails one
# open, pread, pwrite, write, close or record store of one named file, and a
# file size limit makes the change log's disk "full". For each, the exit
# status, the
# user file, the change log, the settings file and the final screen must be
# what the failure at that point may leave.
#   bash tests/faults_preload.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
undo=$(realpath "${2:-$(dirname "$1")}")/kelvor-undo
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_fake_time
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build_fail_io "$work"
source "$here/lib/records.sh"

# fresh FIXTURE: a clean folder with that fixture's files.
fresh() { fresh_fixture "$work/d" "$1"; }

# kelvor_failing NAME OP N ERRNO ARGS...: one run in the folder on
# 31 March 1993 with the N-th OP call on NAME failed; stdin is the caller's.
# An ERRNO of SIGTERM raises that signal at the call instead, which then
# goes on as usual.
kelvor_failing() {
  local name=$1 op=$2 n=$3 err=$4 sig=
  shift 4
  if [ "$err" = SIGTERM ]; then err= sig=15; fi
  (cd "$work/d" && FAIL_IO_NAME=$name FAIL_IO_OP=$op FAIL_IO_N=$n FAIL_IO_ERRNO=$err \
    FAIL_IO_SIGNAL=$sig LD_PRELOAD=$fail_io fake_time '1993-03-31 22:15:42' "$kelvor" "$@" \
    >"$work/d/screen.txt" 2>"$work/d/stderr.txt")
}

# want_stderr LINE: standard error holds that one line ("" for nothing).
want_stderr() {
  local got
  got=$(cat stderr.txt)
  [ "$got" = "$1" ] || fail "standard error '$got', expected '$1'"
}

# user_bytes FILE U: user #U's bytes in FILE.
user_bytes() { tail -c +$((315 * ($2 - 1) + 1)) "$1" | head -c 315; }
# want_users DONE [in_hand]: the first DONE users as the complete run
# leaves them, the rest as they were. With in_hand, the next user is the
# one whose store failed: as after any failed write its bytes are unknown,
# here either as they were or as changed.
want_users() {
  local next=$(($1 + 1)) rest=$1
  if [ "${2:-}" = in_hand ]; then
    rest=$next
    cmp -s <(user_bytes SFUSERS.DAT "$next") <(user_bytes original.dat "$next") ||
      cmp -s <(user_bytes SFUSERS.DAT "$next") <(user_bytes expected.dat "$next") ||
      fail "user $next is neither as it was nor as changed"
  fi
  { head -c $((315 * $1)) expected.dat; user_bytes SFUSERS.DAT "$next" | head -c $((315 * (rest - $1)));
    tail -c +$((315 * rest + 1)) original.dat; } >want.dat
  cmp -s want.dat SFUSERS.DAT || fail "the user file is not done up to user $1 and untouched after"
}
# want_restorable: the journal holds every change made, the failed store's
# too, so that restoring the run gives the user file back.
want_restorable() {
  "$undo" restore 1 >/dev/null 2>restore.err || fail "restore 1 failed: $(cat restore.err)"
  cmp -s original.dat SFUSERS.DAT || fail "restore 1 did not give the user file back"
}

rule=$(printf '%*s' 79 '' | tr ' ' '-')
# night_lines USERS...: a run's header and the lines of the users named.
night_lines() {
  local u
  declare -A names=([1]="ALICE ANDERS" [2]="BOB BAKER" [6]="FRANK FOX")
  printf '\r\n03-31-93 Maint Ran\r\n%s\r\n' "$rule"
  for u in "$@"; do
    printf '\xfe #%s %-35s Security Lowered To 10 From 20\r\n' "$u" "${names[$u]}"
    printf '\xfe Added 03-31-93 To The Subscription Date Field\r\n'
  done
}
# night_log STOPPED_AT USERS...: the log of a run stopped at that user (0:
# not stopped) after lowering the users named.
night_log() {
  local stopped=$1
  shift
  night_lines "$@"
  [ "$stopped" = 0 ] || printf -- '--- Error: Run Stopped At User #%s\r\n' "$stopped"
  printf -- '--- %s User(s) Changed\r\n%s' "$#" "$rule"
}

status_line() { sed -n 17p screen.txt | sed 's/^ *▌ Status //; s/ *▐$//'; }

# The nightly run lowers users 1, 2 and 6. Its calls on the user file: the
# block read (a pread that gets the whole small file, one that finds its
# end), then a fresh read and a write for each lowered user. When the pread
# that looks for more fails, the six users the first one got are handled,
# and user 7, the first it was to deliver, is named.
night_case() {
  fail_context=$1
  local name=$2 op=$3 n=$4 err=$5 rc_want=$6 done=$7 stopped=$8 status=$9 reason=${10}
  shift 10
  fresh night_fixture
  kelvor_failing "$name" "$op" "$n" "$err" 20 10 30 </dev/null
  local rc=$?
  cd "$work/d" || return
  [ "$rc" = "$rc_want" ] || fail "exit status $rc, expected $rc_want"
  if [ "$op" = store ]; then want_users "$done" in_hand; else want_users "$done"; fi
  if [ "$stopped" != - ]; then
    night_log "$stopped" "$@" >want.log
    cmp -s want.log logs/KELVOR.LOG || { fail "change log differs:"; diff <(cat -A want.log) <(cat -A logs/KELVOR.LOG); }
  fi
  [ "$status" = - ] || [ "$(status_line)" = "$status" ] || fail "status line '$(status_line)', expected '$status'"
  case $reason in
    -) want_stderr "" ;;
    '*') ;;  # not the user file's: checked by the caller
    *) want_stderr "kelvor: $work/d/SFUSERS.DAT: $reason" ;;
  esac
  [ "$op" != store ] || want_restorable
  cd "$work" || return
}

#          case            file        op     n  errno rc done stop status                       stderr after "SFUSERS.DAT: "                      logged
night_case "block read"    SFUSERS.DAT pread  1  5     1  0    1    "Error Reading User File!"   "read failed at user #1: Input/output error"
night_case "end of block"  SFUSERS.DAT pread  2  5     1  6    7    "Error Reading User File!"   "read failed at user #7: Input/output error"      1 2 6
night_case "fresh read"    SFUSERS.DAT pread  4  5     1  1    2    "Error Reading User File!"   "read failed at user #2: Input/output error"      1
night_case "record write"  SFUSERS.DAT store  3  28    1  5    6    "Error Writing User Record!" "write failed at user #6: No space left on device" 1 2
night_case "user close"    SFUSERS.DAT close  1  5     1  6    0    "Security Lowered"           "close failed: Input/output error"                1 2 6
night_case "clean"         none        open   1  5     0  6    0    "Security Lowered"           -                                                 1 2 6
# A stop signal after the walk's last check still makes the night a failed
# one for cron, though nothing is left undone: the night reads as finished.
night_case "stop at close" SFUSERS.DAT close  1  SIGTERM 1 6  0    "Security Lowered"           '*'                                               1 2 6

fail_context="user file open"
fresh night_fixture
kelvor_failing SFUSERS.DAT open 1 13 20 10 30 </dev/null
rc=$?
cd "$work/d"
[ "$rc" = 1 ] || fail "exit status $rc"
cmp -s original.dat SFUSERS.DAT || fail "user file changed"
grep -q 'Error Opening SFUSERS.DAT; Or Could Not Locate It.' screen.txt || fail "no open error shown"
[ ! -s logs/KELVOR.LOG ] || fail "the log was written"
want_stderr "kelvor: $work/d/SFUSERS.DAT: Permission denied"

# No change without its log line. A log that cannot be opened stops the
# night before the user file is touched; a failed log write ends the walk
# after the user whose lines it held, and nothing more reaches the log.
log_failed_checks() {
  local done=$1 reason=$2
  shift 2
  want_stderr "kelvor: change log $work/d/logs/KELVOR.LOG: $reason"
  [ "$rc" = 1 ] || fail "exit status $rc"
  want_users "$done"
  { cat old.log; [ "$#" = 0 ] || night_lines "$@"; } >want.log
  cmp -s want.log logs/KELVOR.LOG || { fail "change log differs:"; diff <(cat -A want.log) <(cat -A logs/KELVOR.LOG); }
  grep -q 'Error Writing Log File!' screen.txt || fail "no log error shown"
  grep -q 'Done Processing!' screen.txt || fail "no 'Done Processing!'"
}
log_case() {
  fail_context=$1
  local n=$2 done=$3 reason=$4
  shift 4
  cd "$work"
  fresh night_fixture
  printf 'old lines\r\n' >"$work/d/logs/KELVOR.LOG"
  cp "$work/d/logs/KELVOR.LOG" "$work/d/old.log"
  kelvor_failing KELVOR.LOG write "$n" 28 20 10 30 </dev/null
  rc=$?
  cd "$work/d" && log_failed_checks "$done" "$reason" "$@"
}
#        case                   write n  done stderr after the log's path                                    logged
log_case "log header"           1        0    "write failed at the header: No space left on device"
log_case "log lines of user 2"  3        2    "write failed after user #2 was lowered: No space left on device" 1
log_case "log trailer"          5        6    "write failed at the trailer: No space left on device"            1 2 6

# The same without the library: a file size limit below the log's size.
fail_context="log over the size limit"
cd "$work"
fresh night_fixture
cd "$work/d"
head -c 4096 /dev/zero | tr '\0' x >logs/KELVOR.LOG
cp logs/KELVOR.LOG old.log
(trap '' XFSZ; ulimit -f 4; fake_time '1993-03-31 22:15:42' "$kelvor" 20 10 30 >screen.txt 2>stderr.txt </dev/null)
rc=$?
log_failed_checks 0 "write failed at the header: File too large"

# A log sent to a full device: its first write, the header's, fails, and
# no user is changed.
fail_context="log on /dev/full"
cd "$work"
fresh night_fixture
cd "$work/d"
{ printf '\x01\x00\x01\x00\x01\x00%s' '\DEV\FULL'; head -c 41 /dev/zero; } >KELVOR.DAT
fake_time '1993-03-31 22:15:42' "$kelvor" 20 10 30 >screen.txt 2>stderr.txt </dev/null
rc=$?
[ "$rc" = 1 ] || fail "exit status $rc"
cmp -s original.dat SFUSERS.DAT || fail "user file changed"
grep -q 'Error Writing Log File!' screen.txt || fail "no log error shown"
grep -q 'Done Processing!' screen.txt || fail "no 'Done Processing!'"
want_stderr "kelvor: change log /dev/full: write failed at the header: No space left on device"

# The log's folder does not exist: nothing is changed or created, and the
# path is shown as the settings hold it.
fail_context="log folder missing"
cd "$work"
fresh night_fixture
cd "$work/d"
{ printf '\x01\x00\x01\x00\x01\x00%s' 'NOSUCH\KELVOR.LOG'; head -c 33 /dev/zero; } >KELVOR.DAT
fake_time '1993-03-31 22:15:42' "$kelvor" 20 10 30 >screen.txt 2>stderr.txt </dev/null
rc=$?
[ "$rc" = 1 ] || fail "exit status $rc"
want_stderr "kelvor: change log $work/d/NOSUCH/KELVOR.LOG: No such file or directory (set its path with kelvor CONFIG)"
cmp -s original.dat SFUSERS.DAT || fail "user file changed"
grep -q 'Error Opening NOSUCH\\KELVOR.LOG; Or Could Not Locate It.' screen.txt || fail "no open error shown"
! grep -q 'Done Processing' screen.txt || fail "the walk ran"
[ ! -e NOSUCH ] && [ ! -e nosuch ] || fail "the folder was made"

# The menu's save fails on a full disk: the settings stay as they were.
fail_context="menu save"
cd "$work"
fresh night_fixture
cp "$work/d/KELVOR.DAT" "$work/d/before.dat"
printf '1S' | kelvor_failing KELVOR.DAT pwrite 1 28 CONFIG
rc=$?
cd "$work/d"
[ "$rc" = 1 ] || fail "exit status $rc"
cmp -s before.dat KELVOR.DAT || fail "KELVOR.DAT changed"
grep -qx 'Error Saving KELVOR.DAT!' screen.txt || fail "no save error shown"

# A stop signal during the save: the record in hand is written whole, and
# the exit status still tells of the signal.
fail_context="stop during the save"
cd "$work"
fresh night_fixture
printf '1S' | kelvor_failing KELVOR.DAT pwrite 1 SIGTERM CONFIG
rc=$?
cd "$work/d"
[ "$rc" = 1 ] || fail "exit status $rc, expected 1"
{ printf '\x01\x00\x00\x00\x01\x00%s' 'LOGS\KELVOR.LOG'; head -c 35 /dev/zero; } >saved.dat
cmp -s saved.dat KELVOR.DAT || fail "KELVOR.DAT is not the record saved"

# The utility's second write (user 3) fails: user 1 stays restamped, the
# rest untouched, and the closing line counts one.
fail_context="utility write"
cd "$work"
fresh utility_fixture
printf 'Y20\r' | kelvor_failing SFUSERS.DAT store 2 5 UTILITY
rc=$?
cd "$work/d"
[ "$rc" = 1 ] || fail "exit status $rc"
want_users 2 in_hand
grep -q '^Changed 1 Users Subscription Dates!' screen.txt || fail "the closing line does not count 1"

finish faults_preload
