#!/usr/bin/env bash
# A terminal that cannot show a screen (TERM "dumb" or unset, as over ssh
# without a terminal type) with somebody at its keys: `kelvor CONFIG` prints
# its menu as text before it waits for the first key, and again after each
# key that changed it; S saves and ends with the final screen. On a real
# terminal the shell's prompt then starts a line of its own, below "Done
# Saving!".
set -uo pipefail
kelvor=$(realpath "$1")
source "$(dirname "$0")/lib/harness.sh"
require_tools tmux
tmux_scratch dumb
scratch=$work

for term in dumb unset; do
  fail_context="TERM $term"
  rm -f "$scratch/rc" "$scratch/KELVOR.DAT"
  new_tmux_server
  if [ "$term" = unset ]; then
    setting="unset TERM"
  else
    setting="export TERM=dumb"
  fi
  tmx new-session -d -s k -x 80 -y 50 -c "$scratch" \
    "$setting; LANG=C.UTF-8 '$kelvor' CONFIG; echo \$? >'$scratch/rc'; sleep 60"
  # No key is typed before the menu shows.
  wait_for "Please Make A Selection:" || continue
  wait_for "<2> Log All Changes To A Log File....................: Yes"
  # Printed in raw mode, each row begins at the left edge.
  pane | grep -q '^<2> Log All Changes' || { fail "the menu's rows do not start at column 1"; pane; }
  tmx send-keys -t k 2
  wait_for "<2> Log All Changes To A Log File....................: No"
  tmx send-keys -t k S
  wait_file "$scratch/rc"
  rc=$(cat "$scratch/rc" 2>/dev/null)
  [ "$rc" = 0 ] || fail "exit status '$rc', expected 0"
  wait_for 'Done Saving!'
  # The three switches, the logging one turned off.
  [ "$(od -An -tx1 -N6 "$scratch/KELVOR.DAT" | tr -d ' ')" = 010001000000 ] ||
    fail "the toggle was not saved"
done
fail_context=

# On a terminal that shows the screen, the prompt comes on the line below
# the one "Done Saving!" left the cursor in.
rm -f "$scratch/rc"
new_tmux_server
tmx new-session -d -s k -x 80 -y 25 -c "$scratch" \
  "export TERM=xterm; LANG=C.UTF-8 '$kelvor' CONFIG; echo \$? >'$scratch/rc'; printf 'PROMPT>'; sleep 60"
wait_for "Please Make A Selection:" || finish dumb_terminal
tmx send-keys -t k S
wait_file "$scratch/rc"
wait_for 'PROMPT>'
pane | grep -qx 'Done Saving!' || { fail "'Done Saving!' shares its line"; pane; }
pane | grep -qx 'PROMPT>' || { fail "the prompt does not start a line of its own"; pane; }
finish dumb_terminal
