#!/usr/bin/env bash
# The demo: a generated sample user file in a scratch folder, settings that
# keep the change log beside it, and one nightly run over it. The users have
# plain names and the levels a real board gives (0 to 255), so that the last
# screen shows a believable user.
#   tools/demo.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
demo="$here/demo"
mkdir -p "$demo"
cd "$demo"
rm -f SFUSERS.DAT KELVOR.DAT KELVOR.LOG
"$build/gen_users" SFUSERS.DAT 200000 1993 --plain-names --bbs-levels
# Switches on, the change log in this folder ("KELVOR.LOG" and zero bytes).
{ printf '\001\000\001\000\001\000KELVOR.LOG'; head -c 40 /dev/zero; } > KELVOR.DAT
status=0
"$build/kelvor" 20 10 30 || status=$?
echo "kelvor 20 10 30 ended with status $status; the change log is $demo/KELVOR.LOG"
exit "$status"
