#!/bin/bash
# The nightly run once on a real terminal: tmux with an 80 x 25 window. The
# last picture must stay on the terminal's normal screen after the program
# ends, cell for cell the one the headless run prints, and the file and the
# log must be changed just as there.
#   bash tests/run_tmux.sh <path-to-kelvor> <build-dir>
set -euo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_tools tmux faketime
tmux_scratch run

# The same fixture as the headless test.
source "$here/lib/records.sh"
(cd "$work" && source "$here/lib/night_fixture.sh")

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s run \
  "cd '$work' && LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color \
   faketime '1993-03-31 22:15:42' '$kelvor' 20 10 30; echo \$? > '$work/rc'; sleep 60"
for _ in $(seq 300); do
  [ -s "$work/rc" ] && break
  sleep 0.1
done
if [ ! -s "$work/rc" ]; then
  echo "the run did not end"
  exit 1
fi
sleep 0.2
tmux -L "$socket" capture-pane -p -t run | sed 's/ *$//' > "$work/pane.txt"
fail=0
[ "$(cat "$work/rc")" = 0 ] || { echo "exit status $(cat "$work/rc")"; fail=1; }
cmp "$work/SFUSERS.DAT" "$work/expected.dat" || { echo "user file differs"; fail=1; }
cmp "$work/logs/KELVOR.LOG" "$work/expected.log" || { echo "change log differs"; fail=1; }
# The picture: rows 1-21 as printed headless (the rows below hold nothing
# but the cursor's place, where the shell goes on).
if ! diff -u "$here/data/run_faketime.screen" <(head -n 21 "$work/pane.txt"); then
  echo "terminal picture differs"
  fail=1
fi
[ "$fail" -eq 0 ] && echo "passed"
exit "$fail"
