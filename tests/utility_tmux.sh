#!/bin/bash
# The utility once on a real terminal (tmux, 80 x 25) with typed keys: the
# question and the shaded level field are shown, Y 2 0 Enter restamps the
# level-20 users, and the last picture stays on the terminal.
#   bash tests/utility_tmux.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_tools tmux
require_fake_time
tmux_scratch utility
source "$here/lib/records.sh"
(cd "$work" && source "$here/lib/utility_fixture.sh")

tmx new-session -d -x 80 -y 25 -s k \
  "cd '$work' && LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color \
   $(fake_time_env '1993-03-31 22:15:42') '$kelvor' UTILITY; echo \$? > '$work/rc'; sleep 60"
wait_for "Do You Wish To Continue [Y/N]?" || finish utility_tmux
tmx send-keys -t k x Y
wait_for "Please Enter Security Level To Process. ▓▓▓▓" || finish utility_tmux
pane_shows "Do You Wish To Continue [Y/N]?  Continue!" || fail "no Continue!"
tmx send-keys -t k 2 0
wait_for "Please Enter Security Level To Process. 20▓▓" || finish utility_tmux
tmx send-keys -t k Enter
wait_file "$work/rc" || finish utility_tmux
# The program has ended; tmux may not have read its last bytes yet.
wait_for 'Done Processing!'
[ "$(cat "$work/rc")" = 0 ] || fail "exit status '$(cat "$work/rc")'"
cmp "$work/SFUSERS.DAT" "$work/expected.dat" || fail "user file differs"
diff -u "$here/data/utility_pipe.screen" <(pane | head -n 21) || fail "terminal picture differs"
finish utility_tmux
