#!/bin/bash
# The utility once on a real terminal (tmux, 80 x 25) with typed keys: the
# question and the shaded level field are shown, Y 2 0 Enter restamps the
# level-20 users, and the last picture stays on the terminal.
#   bash tests/utility_tmux.sh <path-to-kelvor> <build-dir>
set -euo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_tools tmux faketime
tmux_scratch utility
source "$here/lib/records.sh"
(cd "$work" && source "$here/lib/utility_fixture.sh")

pane() { tmux -L "$socket" capture-pane -p -t util | sed 's/ *$//'; }
# Waits until the pane shows the text.
wait_for() {
  for _ in $(seq 300); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "never shown: $1"
  pane
  return 1
}

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s util \
  "cd '$work' && LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color \
   faketime '1993-03-31 22:15:42' '$kelvor' UTILITY; echo \$? > '$work/rc'; sleep 60"
fail=0
wait_for "Do You Wish To Continue [Y/N]?" || fail=1
tmux -L "$socket" send-keys -t util x Y
wait_for "Please Enter Security Level To Process. ▓▓▓▓" || fail=1
pane | grep -qF "Do You Wish To Continue [Y/N]?  Continue!" || { echo "no Continue!"; fail=1; }
tmux -L "$socket" send-keys -t util 2 0
wait_for "Please Enter Security Level To Process. 20▓▓" || fail=1
tmux -L "$socket" send-keys -t util Enter
for _ in $(seq 300); do
  [ -s "$work/rc" ] && break
  sleep 0.1
done
sleep 0.2
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || { echo "exit status '$(cat "$work/rc" 2>/dev/null)'"; fail=1; }
cmp "$work/SFUSERS.DAT" "$work/expected.dat" || { echo "user file differs"; fail=1; }
if ! diff -u "$here/data/utility_pipe.screen" <(pane | head -n 21); then
  echo "terminal picture differs"
  fail=1
fi
[ "$fail" -eq 0 ] && echo "passed"
exit "$fail"
