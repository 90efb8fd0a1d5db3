#!/bin/bash
# The nightly run end to end: the real binary, headless, on a small user file
# on 31 March 1993 at 22:15:42; the rewritten file, the change log and the
# printed screen must be exactly the expected ones.
#   bash tests/run_faketime.sh <path-to-kelvor> <build-dir>
set -euo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v faketime >/dev/null; then
  echo "skipped: faketime is not installed"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

source "$here/lib/records.sh"
source "$here/lib/night_fixture.sh"

status=0
faketime '1993-03-31 22:15:42' "$kelvor" 20 10 30 > screen.txt < /dev/null || status=$?
fail=0
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; fail=1; }
cmp SFUSERS.DAT expected.dat || { echo "user file differs"; fail=1; }
cmp logs/KELVOR.LOG expected.log || { echo "change log differs"; fail=1; }
if ! diff -u "$here/data/run_faketime.screen" screen.txt; then
  echo "printed screen differs"
  fail=1
fi
[ "$fail" -eq 0 ] && echo "passed"
exit "$fail"
