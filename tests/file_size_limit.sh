#!/usr/bin/env bash
# A file-size limit (ulimit -f) is a full disk: a write it refuses fails
# with its line on standard error and status 1, never SIGXFSZ's 153, in a
# night, in a night whose journal is past the limit, and in a restore; the
# change log still gets its stop line and trailer, which stay below the
# limit.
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

# 20,000 users (6.3 MB), half of them due; the limit (in KiB) lies inside
# the user file, so that a record write past it is refused.
"$gen" original.dat 20000 7 --level=20 --fraction=0.5 || exit 1
{ printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >KELVOR.DAT
limited() { (ulimit -f "$1" && shift && exec "$@"); }
log_ends_with() { tail -c 200 KELVOR.LOG | tr -d '\r' | grep -q -- "$1"; }

# A night: the first record past the limit stops it.
cp original.dat SFUSERS.DAT
limited 2048 "$kelvor" 20 10 0 >/dev/null 2>err
status=$?
[ "$status" = 1 ] || fail "night: status $status, not 1"
grep -q "SFUSERS.DAT: write failed at user #[0-9]*: File too large" err ||
  fail "night: no line for the refused write: $(cat err)"
grep -q "Run Stopped At User #" KELVOR.LOG || fail "night: no stop line in the log"
log_ends_with "User(s) Changed" || fail "night: no trailer in the log"
cmp -s original.dat SFUSERS.DAT && fail "night: nothing was changed before the limit"
"$undo" restore 1 >/dev/null 2>err || fail "night: restore failed: $(cat err)"
cmp -s original.dat SFUSERS.DAT || fail "night: the restore did not give the file back"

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

# A restore: its first record past the limit stops it.
rm -f KELVOR.UND KELVOR.LOG
cp original.dat SFUSERS.DAT
"$kelvor" 20 10 0 >/dev/null || fail "the night before the restore failed"
limited 2048 "$undo" restore 1 >/dev/null 2>err
status=$?
[ "$status" = 1 ] || fail "restore: status $status, not 1"
grep -q "File too large" err || fail "restore: no line for the refused write: $(cat err)"
log_ends_with "User(s) Restored" || fail "restore: no trailer in the log"

finish file_size_limit
