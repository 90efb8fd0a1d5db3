#!/usr/bin/env bash
# Runs `kelvor CONFIG` on a real terminal (a detached tmux pane of 80 x 25)
# and types at it: a toggle, a log path edited with the arrow keys, Insert
# and Home, keys that must do nothing, then S. Checks the settings file byte
# for byte, the exit status and the picture left on the terminal.
set -uo pipefail
if ! command -v tmux >/dev/null; then
  echo "config_tmux: skipped (tmux is missing)"
  exit 0
fi
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d)
sock=kelvor-config-$$
# The panes' commands run in bash, which a trapped SIGINT keeps alive to
# write down the program's exit status after Ctrl+C (sh may be dash).
tmx() { SHELL=/bin/bash tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

screen() { tmx capture-pane -p -t kelvor; }

# wait_for TEXT: until the pane shows TEXT, at most 30 seconds (a loaded
# machine, a sanitizer build).
wait_for() {
  for _ in $(seq 300); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: the terminal never showed '$1'; it shows:"
  screen
  exit 1
}

# The program starts in an empty directory, so it creates KELVOR.DAT with
# its defaults first. The pane stays open after it ends so that its last
# picture can be read.
tmx new-session -d -s kelvor -x 80 -y 25 -c "$scratch" \
  "LANG=C.UTF-8 '$kelvor' CONFIG; echo \$? >'$scratch/rc'; sleep 60"

wait_for "Please Make A Selection:"
wait_for "<2> Log All Changes To A Log File....................: Yes"
tmx send-keys -t kelvor 2
wait_for "<2> Log All Changes To A Log File....................: No"

tmx send-keys -t kelvor 4
wait_for "Enter Full Path And File Name:"
# Typed with two mistakes: "bbx" for "bbs" and "lg" for "log".
tmx send-keys -t kelvor -l 'c:\bbx\kelvor.lg'
tmx send-keys -t kelvor Left IC o Home Right Right Right Right Right IC s
wait_for 'c:\bbs\kelvor.log'
tmx send-keys -t kelvor Enter
wait_for '    C:\BBS\KELVOR.LOG'

# Nothing of these may act: an arrow, function keys, PgDn and Delete (whose
# scan codes are the codes of "Q" and "S").
tmx send-keys -t kelvor Up F1 F5 NPage DC x
sleep 0.5
[ -f "$scratch/rc" ] && { echo "FAIL: the menu ended on a key without an action"; screen; exit 1; }

tmx send-keys -t kelvor S
for _ in $(seq 300); do
  [ -s "$scratch/rc" ] && break
  sleep 0.1
done
rc=$(cat "$scratch/rc" 2>/dev/null)
failures=0
[ "$rc" = 0 ] || { echo "FAIL: exit status '$rc', expected 0"; failures=1; }
screen | grep -qx 'Done Saving!' || { echo "FAIL: no 'Done Saving!'"; screen; failures=1; }

# Flags 1, 1, 0; the new path; behind its zero byte what the default path
# left there ("LOG" of "KELVOR.LOG").
{
  printf '\x01\x00\x01\x00\x00\x00'
  printf '%s\0' 'C:\BBS\KELVOR.LOG'
  printf 'LOG'
  head -c $((50 - 21)) /dev/zero
} >"$scratch/expected"
if ! cmp -s "$scratch/expected" "$scratch/KELVOR.DAT"; then
  echo "FAIL: KELVOR.DAT differs"
  echo "expected:"; xxd "$scratch/expected"
  echo "got:"; xxd "$scratch/KELVOR.DAT" 2>&1
  failures=1
fi

# Ctrl+C at the menu after a toggle: the program ends at once with status 1,
# nothing saved, and the terminal's echo and line editing are back.
cp "$scratch/KELVOR.DAT" "$scratch/before"
rm -f "$scratch/rc"
# A server of its own: the first one exits with its last session, and a new
# session started while it shuts down fails.
tmx kill-server 2>/dev/null
sock=kelvor-config-$$-stop
tmx new-session -d -s kelvor -x 80 -y 25 -c "$scratch" \
  "trap : INT; LANG=C.UTF-8 '$kelvor' CONFIG; echo \$? >'$scratch/rc'; stty -a >'$scratch/stty'; sleep 60"
wait_for "<1> Use Direct Screen Writes.........................: Yes"
tmx send-keys -t kelvor 1
wait_for "<1> Use Direct Screen Writes.........................: No"
tmx send-keys -t kelvor C-c
for _ in $(seq 300); do
  [ -s "$scratch/stty" ] && break
  sleep 0.1
done
rc=$(cat "$scratch/rc" 2>/dev/null)
[ "$rc" = 1 ] || { echo "FAIL: Ctrl+C: exit status '$rc', expected 1"; failures=1; }
cmp -s "$scratch/before" "$scratch/KELVOR.DAT" ||
  { echo "FAIL: Ctrl+C: KELVOR.DAT changed"; failures=1; }
# ("-echo" would mean off.)
if ! grep -Eq '(^| )echo( |;|$)' "$scratch/stty" ||
  ! grep -Eq '(^| )icanon( |;|$)' "$scratch/stty"; then
  echo "FAIL: Ctrl+C: terminal modes not restored:"
  cat "$scratch/stty"
  failures=1
fi

[ "$failures" -eq 0 ] || exit 1
echo "config_tmux: ok"
