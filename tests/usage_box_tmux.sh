#!/usr/bin/env bash
# The usage box on a real terminal: kelvor with no arguments in an 80 x 25
# tmux pane. Checks the box's glyphs and place, its colours (white on blue),
# the exit status (2) and standard error's line just below the box, that the
# terminal's modes are as before, and that the cursor (where the shell's
# prompt will appear) is below that line.
# Usage: usage_box_tmux.sh <path-to-kelvor> [build-dir]
set -u

KELVOR=$(realpath "${1:?usage: $0 <path-to-kelvor> [build-dir]}")
source "$(dirname "$0")/lib/harness.sh"
require_tools tmux
use_utf8_locale
tmux_scratch usage
DIR=$work

tmx new-session -d -x 80 -y 25 -s k \
  "cd '$DIR' && stty -g > before && '$KELVOR'; echo \$? > rc; stty -g > after; sleep 60"
wait_file "$DIR/after" || finish usage_box_tmux
# The program has ended; tmux may not have read its last bytes yet.
box_drawn() { pane | grep -q '^╚'; }
wait_until 30 "the box's bottom border never reached the pane" box_drawn
tmx capture-pane -p -t k > "$DIR/pane.txt"
tmx capture-pane -p -e -N -t k > "$DIR/pane-e.txt"
CURSOR=$(tmx display-message -p -t k '#{cursor_x},#{cursor_y}')

[ "$(cat "$DIR/rc")" = "2" ] || fail "exit status $(cat "$DIR/rc"), expected 2"
cmp -s "$DIR/before" "$DIR/after" ||
  fail "terminal modes changed: $(cat "$DIR/before") -> $(cat "$DIR/after")"

rule=$(printf '═%.0s' $(seq 1 68))
blank68=$(printf '%68s' '')
mapfile -t rows < "$DIR/pane.txt"

[ "${rows[0]}" = "╔${rule}╗" ] || fail "row 1 is not the top border"
for r in $(seq 1 16); do
  row=${rows[$r]}
  [ "${#row}" -eq 70 ] || fail "row $((r + 1)) is ${#row} columns wide, expected 70"
  [ "${row:0:1}" = "║" ] && [ "${row:69:1}" = "║" ] ||
    fail "row $((r + 1)) lacks its side borders"
done
[ "${rows[17]}" = "╚${rule}╝" ] || fail "row 18 is not the bottom border"
[ "${rows[4]}" = "║$(printf '%-68s' '  Invaild Command Line:')║" ] ||
  fail "row 5 is not the command line message"
[ "${rows[3]}" = "║${blank68}║" ] || fail "row 4 is not empty inside the box"
# Standard error's line, written once the terminal was restored, where the
# program left the cursor; nothing below it.
[ "${rows[18]}" = "kelvor: usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY" ] ||
  fail "row 19 is not standard error's usage line: '${rows[18]}'"
for r in $(seq 19 24); do
  [ -z "${rows[$r]:-}" ] || fail "row $((r + 1)) is not empty"
done

# Colours. tmux writes its capture with SGR changes carried over from cell
# to cell and row to row, so the colours of a cell are found by following
# every SGR from the top-left corner. Bright white is SGR 97, or bold with
# 37 on terminals with 8 colours.
ESC=$'\e'
declare -A colour  # "row,column" -> "fg/bg"
fg=39 bg=49 bold=0
apply_sgr() {
  local params=$1 p
  local IFS=';'
  [ -z "$params" ] && params=0
  local -a list=($params)
  local i=0
  while [ $i -lt ${#list[@]} ]; do
    p=${list[$i]}
    case "$p" in
      0 | "") fg=39 bg=49 bold=0 ;;
      1) bold=1 ;;
      22) bold=0 ;;
      3[0-79] | 9[0-7]) fg=$p ;;
      4[0-79]) bg=$p ;;
      38 | 48) i=$((i + 2)) ;;
    esac
    i=$((i + 1))
  done
}
mapfile -t erows < "$DIR/pane-e.txt"
for r in "${!erows[@]}"; do
  line=${erows[$r]}
  col=1
  while [ -n "$line" ]; do
    if [ "${line:0:2}" = "${ESC}[" ]; then
      rest=${line:2}
      params=${rest%%m*}
      line=${rest:$((${#params} + 1))}
      apply_sgr "$params"
      continue
    fi
    f=$fg
    if [ "$fg" = 37 ] && [ "$bold" = 1 ]; then f=97; fi
    colour[$((r + 1)),$col]="$f/$bg"
    line=${line:1}
    col=$((col + 1))
  done
done
for r in 1 5 17 18; do
  for c in 1 2 40 70; do
    [ "${colour[$r,$c]:-}" = "97/44" ] ||
      fail "row $r column $c is ${colour[$r,$c]:-unset}, expected white (97) on blue (44)"
  done
done
# The rest of the screen keeps the light grey on black it was cleared with.
for r in 1 5 18; do
  [ "${colour[$r,71]:-}" = "37/40" ] ||
    fail "row $r column 71 is ${colour[$r,71]:-unset}, expected light grey (37) on black (40)"
done

# The cursor, and with it the shell's prompt, on row 20, column 1.
[ "$CURSOR" = "0,19" ] || fail "cursor at $CURSOR (x,y from 0), expected 0,19"

if [ "$failures" -ne 0 ]; then
  echo "--- pane:"
  cat "$DIR/pane.txt"
fi
finish usage_box_tmux
