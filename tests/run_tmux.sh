#!/bin/bash
# The nightly run once on a real terminal: tmux with an 80 x 25 window. The
# last picture must stay on the terminal's normal screen after the program
# ends, cell for cell the one the headless run prints, and the file and the
# log must be changed just as there.
#   bash tests/run_tmux.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_tools tmux
require_fake_time
tmux_scratch run

# The same fixture as the headless test.
source "$here/lib/records.sh"
(cd "$work" && source "$here/lib/night_fixture.sh")

tmx new-session -d -x 80 -y 25 -s k \
  "cd '$work' && LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color \
   $(fake_time_env '1993-03-31 22:15:42') '$kelvor' 20 10 30; echo \$? > '$work/rc'; sleep 60"
wait_file "$work/rc" || finish run_tmux
# The program has ended; tmux may not have read its last bytes yet.
wait_for 'Done Processing!'
pane >"$work/pane.txt"
[ "$(cat "$work/rc")" = 0 ] || fail "exit status $(cat "$work/rc")"
cmp "$work/SFUSERS.DAT" "$work/expected.dat" || fail "user file differs"
cmp "$work/logs/KELVOR.LOG" "$work/expected.log" || fail "change log differs"
# The picture: rows 1-21 as printed headless (the rows below hold nothing
# but the cursor's place, where the shell goes on).
diff -u "$here/data/run_faketime.screen" <(head -n 21 "$work/pane.txt") ||
  fail "terminal picture differs"
finish run_tmux
