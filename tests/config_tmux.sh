#!/usr/bin/env bash
# Runs `kelvor CONFIG` on a real terminal (a detached tmux pane of 80 x 25)
# and types at it: a toggle, a log path edited with the arrow keys, Insert
# and Home, keys that must do nothing, then S. Checks the settings file byte
# for byte, the exit status and the picture left on the terminal.
set -uo pipefail
kelvor=$(realpath "$1")
source "$(dirname "$0")/lib/harness.sh"
require_tools tmux xxd
tmux_scratch config
scratch=$work

# The program starts in an empty directory, so it creates KELVOR.DAT with
# its defaults first. The pane stays open after it ends so that its last
# picture can be read.
tmx new-session -d -s k -x 80 -y 25 -c "$scratch" \
  "LANG=C.UTF-8 '$kelvor' CONFIG; echo \$? >'$scratch/rc'; sleep 60"

wait_for "Please Make A Selection:" || finish config_tmux
wait_for "<2> Log All Changes To A Log File....................: Yes"
tmx send-keys -t k 2
wait_for "<2> Log All Changes To A Log File....................: No"

tmx send-keys -t k 4
wait_for "Enter Full Path And File Name:"
# Typed with two mistakes: "bbx" for "bbs" and "lg" for "log".
tmx send-keys -t k -l 'c:\bbx\kelvor.lg'
tmx send-keys -t k Left IC o Home Right Right Right Right Right IC s
wait_for 'c:\bbs\kelvor.log'
tmx send-keys -t k Enter
wait_for '    C:\BBS\KELVOR.LOG'

# Nothing of these may act: an arrow, function keys, PgDn and Delete (whose
# scan codes are the codes of "Q" and "S"). Keys are read in order, so once
# the toggles typed after them show, they have been read too.
pane >"$scratch/before-keys"
tmx send-keys -t k Up F1 F5 NPage DC x 3
wait_for "<3> Replace Subscription Date With New After Change..: No"
[ -f "$scratch/rc" ] && { fail "the menu ended on a key without an action"; pane; }
tmx send-keys -t k 3
wait_for "<3> Replace Subscription Date With New After Change..: Yes"
[ -f "$scratch/rc" ] && { fail "the menu ended on a key without an action"; pane; }
pane | diff -u "$scratch/before-keys" - || fail "keys without an action changed the menu"

tmx send-keys -t k S
wait_file "$scratch/rc"
rc=$(cat "$scratch/rc" 2>/dev/null)
[ "$rc" = 0 ] || fail "exit status '$rc', expected 0"
wait_for 'Done Saving!'
pane | grep -qx 'Done Saving!' || { fail "no 'Done Saving!' on a line of its own"; pane; }

# Flags 1, 1, 0; the new path; behind its zero byte what the default path
# left there ("LOG" of "KELVOR.LOG").
{
  printf '\x01\x00\x01\x00\x00\x00'
  printf '%s\0' 'C:\BBS\KELVOR.LOG'
  printf 'LOG'
  head -c $((50 - 21)) /dev/zero
} >"$scratch/expected"
if ! cmp -s "$scratch/expected" "$scratch/KELVOR.DAT"; then
  fail "KELVOR.DAT differs"
  echo "expected:"; xxd "$scratch/expected"
  echo "got:"; xxd "$scratch/KELVOR.DAT" 2>&1
fi

# Ctrl+C at the menu after a toggle: the program ends at once with status 1,
# nothing saved, and the terminal's echo and line editing are back.
cp "$scratch/KELVOR.DAT" "$scratch/before"
rm -f "$scratch/rc"
new_tmux_server
tmx new-session -d -s k -x 80 -y 25 -c "$scratch" \
  "trap : INT; LANG=C.UTF-8 '$kelvor' CONFIG; echo \$? >'$scratch/rc'; stty -a >'$scratch/stty'; sleep 60"
wait_for "<1> Use Direct Screen Writes.........................: Yes" || finish config_tmux
tmx send-keys -t k 1
wait_for "<1> Use Direct Screen Writes.........................: No"
tmx send-keys -t k C-c
wait_file "$scratch/stty"
rc=$(cat "$scratch/rc" 2>/dev/null)
[ "$rc" = 1 ] || fail "Ctrl+C: exit status '$rc', expected 1"
cmp -s "$scratch/before" "$scratch/KELVOR.DAT" || fail "Ctrl+C: KELVOR.DAT changed"
# ("-echo" would mean off.)
if ! grep -Eq '(^| )echo( |;|$)' "$scratch/stty" ||
  ! grep -Eq '(^| )icanon( |;|$)' "$scratch/stty"; then
  fail "Ctrl+C: terminal modes not restored:"
  cat "$scratch/stty"
fi
finish config_tmux
