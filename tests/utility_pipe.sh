#!/bin/bash
# The utility end to end with its answers piped in: `printf 'Y20\r' | kelvor
# UTILITY` on 31 March 1993 restamps the level-20 users and prints the
# expected screen; N or an empty level change nothing (status 0); input that
# ends before the answer is complete changes nothing (status 1).
#   bash tests/utility_pipe.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_fake_time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
source "$here/lib/records.sh"
source "$here/lib/utility_fixture.sh"

# check ANSWERS STATUS FILE: the answers piped in end with STATUS and leave
# the user file as FILE.
check() {
  local answers=$1 want=$2 file=$3 rc
  cp original.dat SFUSERS.DAT
  printf "$answers" | fake_time '1993-03-31 22:15:42' "$kelvor" UTILITY >screen.txt
  rc=$?
  [ "$rc" -eq "$want" ] || fail "answers '$answers': exit status $rc, expected $want"
  cmp -s SFUSERS.DAT "$file" || fail "answers '$answers': user file differs from $file"
}
check 'N' 0 original.dat
check 'Y\r' 0 original.dat
check 'Y2' 1 original.dat
check '' 1 original.dat
check 'Y20\r' 0 expected.dat
diff -u "$here/data/utility_pipe.screen" screen.txt || fail "printed screen differs"
finish utility_pipe
