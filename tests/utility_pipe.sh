#!/bin/bash
# The utility end to end with its answers piped in: `printf 'Y20\r' | kelvor
# UTILITY` on 31 March 1993 restamps the level-20 users and prints the
# expected screen; N or an empty level change nothing (status 0); input that
# ends before the answer is complete changes nothing (status 1).
#   bash tests/utility_pipe.sh <path-to-kelvor> <build-dir>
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
source "$here/lib/utility_fixture.sh"

fail=0
# answers, expected status, expected file
check() {
  local answers=$1 want=$2 file=$3 status=0
  cp original.dat SFUSERS.DAT
  printf "$answers" | faketime '1993-03-31 22:15:42' "$kelvor" UTILITY > screen.txt || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "answers '$answers': exit status $status, expected $want"
    fail=1
  fi
  if ! cmp -s SFUSERS.DAT "$file"; then
    echo "answers '$answers': user file differs from $file"
    fail=1
  fi
}
check 'N' 0 original.dat
check 'Y\r' 0 original.dat
check 'Y2' 1 original.dat
check '' 1 original.dat
check 'Y20\r' 0 expected.dat
if ! diff -u "$here/data/utility_pipe.screen" screen.txt; then
  echo "printed screen differs"
  fail=1
fi
[ "$fail" -eq 0 ] && echo "passed"
exit "$fail"
