#!/usr/bin/env bash
# The demo: a generated sample user file in a scratch folder (emptied
# first), settings that keep the change log beside it, and one nightly run
# over it. The users are a believable board's (plain names, the levels a
# board uses, valid dates and times), so that the last screen and
# kelvor-report show what a sysop would see.
#   tools/demo.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
demo="$here/demo"
# From nothing each time: a journal or a log left by an earlier demo would
# show its nights beside this one's.
rm -rf "$demo"
mkdir "$demo"
cd "$demo"
"$build/gen_users" SFUSERS.DAT 200000 1993 --board
# Switches on, the change log in this folder ("KELVOR.LOG" and zero bytes).
{ printf '\001\000\001\000\001\000KELVOR.LOG'; head -c 40 /dev/zero; } > KELVOR.DAT
status=0
"$build/kelvor" 20 10 30 || status=$?
echo "kelvor 20 10 30 ended with status $status; the change log is $demo/KELVOR.LOG"
echo "the board's levels: $build/kelvor-report -C $demo levels"
exit "$status"
