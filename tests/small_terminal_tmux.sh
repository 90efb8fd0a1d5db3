#!/bin/bash
# The nightly run on a terminal smaller than 80 x 25 (tmux, 60 x 20): the
# picture shows what fits, and once the program has ended the shell goes on
# below everything it drew, not over "Done Processing!" on the last row,
# where the cursor's row 24 was drawn.
#   bash tests/small_terminal_tmux.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_tools tmux
require_fake_time
# The picture is UTF-8, and its rows are cut at 60 characters, not bytes.
use_utf8_locale
tmux_scratch small

source "$here/lib/records.sh"
(cd "$work" && source "$here/lib/night_fixture.sh")

# "PROMPT" stands for the shell's next words: written where the program
# left the cursor, with no line end after it.
tmx new-session -d -x 60 -y 20 -s k \
  "cd '$work' && LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color \
   $(fake_time_env '1993-03-31 22:15:42') '$kelvor' 20 10 30; echo \$? > '$work/rc'; printf PROMPT; sleep 60"
wait_file "$work/rc" || finish small_terminal_tmux
wait_for PROMPT
[ "$(cat "$work/rc")" = 0 ] || fail "exit status $(cat "$work/rc")"

# The picture's rows 2-20, cut to 60 columns, moved up one row by the line
# the prompt took below them; then the prompt alone on the last row.
{
  sed -n 2,20p "$here/data/run_faketime.screen" |
    while IFS= read -r line; do printf '%s\n' "${line:0:60}" | sed 's/ *$//'; done
  echo PROMPT
} >"$work/want.txt"
pane >"$work/pane.txt"
diff -u "$work/want.txt" "$work/pane.txt" || fail "the prompt is not below the picture"
grep -q 'Done Processing!' "$work/pane.txt" || fail "\"Done Processing!\" was overwritten"
finish small_terminal_tmux
