#!/usr/bin/env bash
# A file-size limit (ulimit -f) is a full disk: a write it refuses fails
# with its line on standard error and status 1, never SIGXFSZ's 153, in a
# night whose journal or change log is past the limit and in a restore
# whose journal is; the change log still gets its stop line and trailer
# where it stays below the limit. A record is stored in place and never
# lengthens the user file, so the limit does not refuse it.
#   bash tests/file_size_limit.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$1")}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
gen=$build/gen_users
undo=$build/kelvor-undo
[ -x "$gen" ] || skip "gen_users is missing"
[ -x "$undo" ] || skip "kelvor-undo is missing"
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# 20,000 users (6.3 MB), half of them due.
"$gen" original.dat 20000 7 --level=20 --fraction=0.5 || exit 1
{ printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >KELVOR.DAT
limited() { (ulimit -f "$1" && shift && exec "$@"); }
log_ends_with() { tail -c 200 KELVOR.LOG | tr -d '\r' | grep -q -- "$1"; }

# A night whose limit lies inside the user file: the records past it are
# stored all the same, as they make the file no longer. Both nights start
# at one clock reading, so that their stamps are the same.
require_fake_time
when='2027-01-04 04:30:00'
cp original.dat SFUSERS.DAT
(ulimit -f 2048 && fake_time "$when" "$kelvor" 20 10 0) >/dev/null 2>err
status=$?
[ "$status" = 0 ] || fail "night: status $status, not 0: $(cat err)"
cp SFUSERS.DAT limited.dat
cp original.dat SFUSERS.DAT
rm -f KELVOR.UND KELVOR.LOG
fake_time "$when" "$kelvor" 20 10 0 >/dev/null || fail "the unlimited night failed"
cmp -s limited.dat SFUSERS.DAT || fail "night: the limit changed what the night wrote"
[ "$(stat -c %s SFUSERS.DAT)" = "$(stat -c %s original.dat)" ] ||
  fail "night: the user file changed its length"

# A night whose change log already stands past the limit changes nothing.
rm -f KELVOR.UND KELVOR.LOG
cp original.dat SFUSERS.DAT
head -c 70000 /dev/zero | tr '\0' 'x' >KELVOR.LOG
limited 64 "$kelvor" 20 10 0 >/dev/null 2>err
status=$?
[ "$status" = 1 ] || fail "log: status $status, not 1"
grep -q "change log .*KELVOR.LOG: .*File too large" err ||
  fail "log: no line for the refused write: $(cat err)"
cmp -s original.dat SFUSERS.DAT || fail "log: records changed without their log lines"

# A night whose journal already stands past the limit changes nothing.
rm -f KELVOR.UND KELVOR.LOG
cp original.dat SFUSERS.DAT
"$kelvor" 20 20 0 >/dev/null || fail "the unlimited night failed"
cp original.dat SFUSERS.DAT
rm -f KELVOR.LOG
limited 64 "$kelvor" 20 10 0 >/dev/null 2>err
status=$?
[ "$status" = 1 ] || fail "journal: status $status, not 1"
grep -q "undo journal .*KELVOR.UND: .*File too large" err ||
  fail "journal: no line for the refused write: $(cat err)"
cmp -s original.dat SFUSERS.DAT || fail "journal: records changed without their journal"
grep -q "Run Stopped At User #" KELVOR.LOG || fail "journal: no stop line in the log"
log_ends_with "User(s) Changed" || fail "journal: no trailer in the log"

# A restore whose journal stands past the limit restores nothing.
rm -f KELVOR.UND KELVOR.LOG
cp original.dat SFUSERS.DAT
"$kelvor" 20 10 0 >/dev/null || fail "the night before the restore failed"
cp SFUSERS.DAT lowered.dat
rm -f KELVOR.LOG
limited 64 "$undo" restore 1 >/dev/null 2>err
status=$?
[ "$status" = 1 ] || fail "restore: status $status, not 1"
grep -q "undo journal .*File too large" err || fail "restore: no line for the refused write: $(cat err)"
cmp -s lowered.dat SFUSERS.DAT || fail "restore: records changed without their journal"
log_ends_with "User(s) Restored" || fail "restore: no trailer in the log"
"$undo" restore 1 >/dev/null 2>err || fail "restore: the unlimited restore failed: $(cat err)"
cmp -s original.dat SFUSERS.DAT || fail "restore: the file did not come back"

finish file_size_limit
