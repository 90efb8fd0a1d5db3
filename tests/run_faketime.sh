#!/bin/bash
# The nightly run end to end: the real binary, headless, on a small user file
# on 31 March 1993 at 22:15:42; the rewritten file, the change log and the
# printed screen must be exactly the expected ones.
#   bash tests/run_faketime.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_fake_time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

source "$here/lib/records.sh"
source "$here/lib/night_fixture.sh"

fake_time '1993-03-31 22:15:42' "$kelvor" 20 10 30 >screen.txt </dev/null
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc, expected 0"
cmp SFUSERS.DAT expected.dat || fail "user file differs"
cmp logs/KELVOR.LOG expected.log || fail "change log differs"
diff -u "$here/data/run_faketime.screen" screen.txt || fail "printed screen differs"
finish run_faketime
