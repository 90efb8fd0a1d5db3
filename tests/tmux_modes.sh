#!/usr/bin/env bash
# Every mode on a real terminal (tmux), in an 80 x 25 pane and a larger one:
# the usage box; the menu with every key it knows and some it ignores; the
# utility with its line input; the status screen during a long run (the
# program held with SIGSTOP while the pane is read), through a resize to a
# pane smaller than the screen and back, and after the run. Each time the
# glyphs (the last picture must be, row for row, what the same mode prints
# headless for the same keys), the colours of the parts that have them
# (read from a capture with escapes), the cursor's visibility, the exit
# status and the terminal's modes afterwards.
#   bash tests/tmux_modes.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$1")}")
gen=$build/gen_users
source "$(dirname "$0")/lib/harness.sh"
require_tools tmux stty
[ -x "$gen" ] || skip "gen_users is missing"
use_utf8_locale
tmux_scratch modes
build_fail_io "$work"
# A program a failed scene left behind (held, or stopped) must not go on
# writing the next scene's files, nor outlive the script.
kill_left_behind() {
  local old
  old=$(cat "$work/pid" 2>/dev/null)
  if [ -n "$old" ] && tr '\0' ' ' 2>/dev/null <"/proc/$old/cmdline" | grep -qF "$kelvor"; then
    kill -KILL "$old" 2>/dev/null
  fi
}
# Each scene gets a server of its own.
new_server() {
  kill_left_behind
  new_tmux_server
}
trap 'kill_left_behind; tmx kill-server 2>/dev/null; rm -rf "$work"' EXIT

# start W H ARGS...: a new pane of W x H running kelvor ARGS in $work/d, keys
# from the pane. Its pid, exit status and the terminal's modes before and
# after are left in $work. $preload, when set, is the environment the
# program starts with (a hold of the run).
preload=
start() {
  local w=$1 h=$2
  shift 2
  new_server
  rm -f "$work/pid" "$work/rc" "$work/before" "$work/after"
  local args="" a
  for a in "$@"; do args+=" '$a'"; done
  tmx new-session -d -x "$w" -y "$h" -s k -c "$work/d" \
    "trap : INT; stty -g >'$work/before'; TERM=xterm-256color LC_ALL=$LC_ALL $preload \
     sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\" \"\$@\"' '$kelvor'$args; \
     echo \$? >'$work/rc'; stty -g >'$work/after'; sleep 120"
  wait_file "$work/pid" || fail "the program did not start"
}
cursor() { tmx display-message -p -t k '#{cursor_flag} #{cursor_x} #{cursor_y}'; }
cursor_shown() { [ "$(cursor | cut -d' ' -f1)" = 1 ]; }

# finished RC: waits for the end, checks the exit status, the modes and the
# cursor's visibility.
finished() {
  if ! wait_until 120 "the program did not end" test -s "$work/after"; then
    ps -o pid,stat,wchan:20,etime,args -p "$(cat "$work/pid")" 2>&1
    pane
    return 1
  fi
  [ "$(cat "$work/rc")" = "$1" ] || fail "exit status $(cat "$work/rc"), expected $1"
  cmp -s "$work/before" "$work/after" ||
    fail "terminal modes changed: $(cat "$work/before") -> $(cat "$work/after")"
  # The cursor is shown by the program's last bytes, after its last
  # picture: once tmux shows it, it has read the picture too.
  wait_until 30 "the cursor is hidden after the end" cursor_shown
}

# A run held at chosen users by the preload helper (FAIL_IO_HOLD), so that
# it is mid-walk when the pane is read, however fast the machine.
gate=$work/gate
mkfifo "$gate"
# hold_at USER...: the next start holds the run at each user's block read.
hold_at() {
  rm -f "$gate".[0-9]*
  local at="" u
  for u in "$@"; do at+=${at:+,}$(((u - 1) * 315)); done
  preload="LD_PRELOAD='$fail_io' FAIL_IO_NAME=SFUSERS.DAT FAIL_IO_OP=pread FAIL_IO_AT=$at FAIL_IO_HOLD='$gate'"
}
# Longer than the display's frame interval (33 ms): after a hold this long,
# the first user handled draws a frame.
frame_wait() { sleep 0.05; }

# same_picture W H HEADLESS: the pane shows HEADLESS's rows at its top left
# (clipped to the pane) and nothing right of column 80 or below row 25.
same_picture() {
  local w=$1 h=$2
  pane | sed 's/ *$//' >"$work/pane.txt"
  local cols=$((w < 80 ? w : 80)) rows=$((h < 25 ? h : 25))
  # Rows a shorter headless picture leaves out are blank.
  { cat "$3"; yes '' | head -n 25; } | head -n "$rows" |
    while IFS= read -r line; do printf '%s\n' "${line:0:$cols}" | sed 's/ *$//'; done >"$work/want.txt"
  head -n "$rows" "$work/pane.txt" >"$work/got.txt"
  while [ "$(wc -l <"$work/got.txt")" -lt "$rows" ]; do echo >>"$work/got.txt"; done
  diff -u "$work/want.txt" "$work/got.txt" >"$work/diff.txt" ||
    { fail "the picture differs from the headless one:"; head -n 30 "$work/diff.txt"; }
  local r=0 line
  while IFS= read -r line; do
    r=$((r + 1))
    if [ "$r" -gt 25 ] && [ -n "$line" ]; then fail "row $r is not blank: '$line'"; fi
    if [ "${#line}" -gt 80 ]; then fail "row $r reaches past column 80"; fi
  done <"$work/pane.txt"
}

# Colours: the capture with escapes, followed SGR by SGR from the top left.
declare -A FG BG
parse_colours() {
  tmx capture-pane -p -e -t k >"$work/pane-e.txt"
  FG=() BG=()
  local fg=39 bg=49 r=0 line col params rest p
  local esc=$'\e'
  while IFS= read -r line; do
    r=$((r + 1))
    col=1
    while [ -n "$line" ]; do
      if [ "${line:0:2}" = "$esc[" ]; then
        rest=${line:2}
        params=${rest%%m*}
        line=${rest:$((${#params} + 1))}
        local IFS=';'
        # shellcheck disable=SC2206
        local -a list=(${params:-0})
        unset IFS
        local i=0
        while [ "$i" -lt "${#list[@]}" ]; do
          p=${list[$i]}
          case "$p" in
            0 | "") fg=39 bg=49 ;;
            3[0-7] | 9[0-7] | 39) fg=$p ;;
            4[0-7] | 10[0-7] | 49) bg=$p ;;
            38 | 48) i=$((i + 2)) ;;
          esac
          i=$((i + 1))
        done
        continue
      fi
      FG[$r,$col]=$fg
      BG[$r,$col]=$bg
      line=${line:1}
      col=$((col + 1))
    done
  done <"$work/pane-e.txt"
}
# sgr_of ATTR: the SGR foreground/background a PC attribute byte shows as.
sgr_of() {
  local attr=$1 map=(0 4 2 6 1 5 3 7)
  local f=$((attr & 15)) b=$(((attr >> 4) & 7))
  local fg=$((30 + map[f & 7] + (f >= 8 ? 60 : 0)))
  echo "$fg/$((40 + map[b]))"
}
# want_attr ROW COL WIDTH ATTR WHAT
want_attr() {
  local want c
  want=$(sgr_of "$4")
  for ((c = $2; c < $2 + $3; c++)); do
    if [ "${FG[$1,$c]:-}/${BG[$1,$c]:-}" != "$want" ]; then
      fail "$5: row $1 column $c is ${FG[$1,$c]:-?}/${BG[$1,$c]:-?}, expected $want"
      return
    fi
  done
}

# headless KEYS ARGS...: the final picture of the same mode over a copy of
# the folder with the scene's settings as they began, keys piped.
headless() {
  local keys=$1
  shift
  rm -rf "$work/h"
  cp -r "$work/d" "$work/h"
  cp "$settings" "$work/h/KELVOR.DAT"
  # Standard error too: its line follows the final screen there as it
  # follows the restored terminal in the pane.
  (cd "$work/h" && printf '%b' "$keys" | "$kelvor" "$@" >"$work/headless.txt" 2>&1)
}

mkdir "$work/d"
{ printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >"$work/settings.dat"
# For the run: stamps cleared, so that two runs leave the same bytes.
{ printf '\x00\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >"$work/settings-run.dat"
# A long run: a million users, half of them lowered.
"$gen" "$work/users.dat" 1000000 5 --fraction=0.5 || exit 1
# A short file for the utility.
"$gen" "$work/small.dat" 2000 9 --fraction=0.3 || exit 1

for size in 80x25 100x40; do
  w=${size%x*} h=${size#*x}

  # --- The usage box: white on blue at the top left, then status 2 and its
  # line on standard error just below it, the prompt's place below that.
  fail_context="usage $size"
  settings=$work/settings.dat
  cp "$settings" "$work/d/KELVOR.DAT"
  headless "" 
  start "$w" "$h"
  if finished 2; then
    same_picture "$w" "$h" "$work/headless.txt"
    parse_colours
    want_attr 1 1 70 0x1F "the top border"
    want_attr 5 1 70 0x1F "the command line message"
    want_attr 18 1 70 0x1F "the bottom border"
    [ "$(cursor | cut -d' ' -f2-)" = "0 19" ] || fail "cursor at $(cursor), expected column 1 of row 20"
  fi

  # --- The menu: every switch, the path typed with every editing key, keys
  # without an action, then S.
  fail_context="menu $size"
  settings=$work/settings.dat
  cp "$settings" "$work/d/KELVOR.DAT"
  start "$w" "$h" CONFIG
  wait_for "Please Make A Selection:"
  parse_colours
  want_attr 2 1 28 0x0C "the title"
  want_attr 7 1 56 0x0D "item 1"
  want_attr 8 1 56 0x0B "item 2"
  want_attr 9 1 56 0x0A "item 3"
  want_attr 10 1 54 0x0E "item 4"
  want_attr 13 1 54 0x09 "Save"
  want_attr 14 1 54 0x0C "Quit"
  [ "$(cursor | cut -d' ' -f1)" = 1 ] || fail "the cursor is hidden at the menu"
  tmx send-keys -t k 1 2 3
  wait_for "<3> Replace Subscription Date With New After Change..: No"
  pane | grep -qF "<1> Use Direct Screen Writes.........................: No" || fail "1 did not toggle"
  pane | grep -qF "<2> Log All Changes To A Log File....................: No" || fail "2 did not toggle"
  tmx send-keys -t k 4
  wait_for "Enter Full Path And File Name:"
  [ "$(cursor | cut -d' ' -f1)" = 1 ] || fail "the cursor is hidden in the line input"
  # Typed over ("x" for the last letter, "c" for "d"), mended with every
  # editing key: Backspace, Left, Insert, Home, Delete, End, Right.
  tmx send-keys -t k -l 'c:\bbs\kelvor.lgx'
  tmx send-keys -t k BSpace Left IC o Home d DC End Right
  wait_for 'd:\bbs\kelvor.log'
  tmx send-keys -t k Enter
  wait_for '    D:\BBS\KELVOR.LOG'
  # Keys that do nothing here.
  # Keys are read in order: once the toggle typed after them shows, they
  # have been read too.
  tmx send-keys -t k Up Down F1 F5 F12 NPage PPage DC IC x Escape 3
  wait_for "<3> Replace Subscription Date With New After Change..: Yes"
  [ -s "$work/rc" ] && fail "the menu ended on a key without an action"
  # Saved in the one pane, left with Q in the other.
  if [ "$size" = 80x25 ]; then last_key=S done_text="Done Saving!"; else last_key=q done_text="Aborting!"; fi
  tmx send-keys -t k "$last_key"
  if finished 0; then
    headless "1234c:\\\\bbs\\\\kelvor.lgx\\x08\\e[D\\e[2~o\\e[Hd\\e[3~\\e[F\\e[C\\r\\e[A\\e[B\\eOP\\e[15~\\e[24~\\e[6~\\e[5~\\e[3~\\e[2~x\\e3$last_key" CONFIG
    same_picture "$w" "$h" "$work/headless.txt"
    cmp -s "$work/d/KELVOR.DAT" "$work/h/KELVOR.DAT" || fail "KELVOR.DAT differs from the headless run's"
    if [ "$last_key" = q ]; then
      cmp -s "$settings" "$work/d/KELVOR.DAT" || fail "KELVOR.DAT changed without a save"
    fi
    parse_colours
    last=$(grep -n "$done_text" "$work/pane.txt" | cut -d: -f1)
    [ -n "$last" ] || fail "no '$done_text'"
    [ -n "$last" ] && want_attr "$last" 1 "${#done_text}" 0x0B "$done_text"
  fi

  # --- The utility: the question, the level typed with a correction, the
  # walk and its closing lines.
  fail_context="utility $size"
  settings=$work/settings.dat
  cp "$settings" "$work/d/KELVOR.DAT"
  cp "$work/small.dat" "$work/d/SFUSERS.DAT"
  start "$w" "$h" UTILITY
  wait_for "Do You Wish To Continue [Y/N]?"
  parse_colours
  row=$(pane | grep -n 'Do You Wish' | cut -d: -f1)
  want_attr "$row" 1 30 0x0A "the question"
  [ "$(cursor | cut -d' ' -f1)" = 1 ] || fail "the cursor is hidden at the question"
  tmx send-keys -t k q y
  wait_for "Please Enter Security Level To Process. ▓▓▓▓"
  tmx send-keys -t k 2 9 BSpace 0
  wait_for "Please Enter Security Level To Process. 20▓▓"
  [ "$(cursor | cut -d' ' -f1)" = 1 ] || fail "the cursor is hidden in the level field"
  tmx send-keys -t k Enter
  if finished 0; then
    cp "$work/small.dat" "$work/d/SFUSERS.DAT"
    headless 'qy29\x080\r' UTILITY
    same_picture "$w" "$h" "$work/headless.txt"
    parse_colours
    row=$(grep -n '^Changed' "$work/pane.txt" | cut -d: -f1)
    [ -n "$row" ] && want_attr "$row" 1 20 0x0C "the closing count"
    [ -n "$row" ] && want_attr $((row + 1)) 1 16 0x09 "Done Processing!"
  fi

  # --- The nightly run over a million users, held mid-walk: at a tenth,
  # so that the frame drawn after it shows the bar begun; at a third, where
  # the pane is read and made smaller than the screen; at two thirds, where
  # the repaint at the new size is read.
  fail_context="run $size"
  settings=$work/settings-run.dat
  cp "$settings" "$work/d/KELVOR.DAT"
  cp "$work/users.dat" "$work/d/SFUSERS.DAT"
  rm -f "$work/d/KELVOR.LOG"
  hold_at 100001 333334 666667
  start "$w" "$h" 20 10 0
  preload=
  pid=$(cat "$work/pid")
  held "$gate" 1
  frame_wait
  release "$gate"
  held "$gate" 2
  bar_begun() { pane | sed -n 15p | grep -qF '█'; }
  wait_until 30 "the bar never showed a block mid-run" bar_begun
  cursor_shown && fail "the cursor is shown during the run"
  pane >"$work/during.txt"
  bar=$(sed -n 15p "$work/during.txt" | tr -cd '█' | wc -m)
  if [ "$bar" -lt 1 ] || [ "$bar" -ge 49 ]; then fail "progress bar of $bar blocks mid-run"; fi
  sed -n 4p "$work/during.txt" | grep -q '^               █▀▀▀*█$' || fail "the frame's top is not drawn: $(sed -n 4p "$work/during.txt")"
  parse_colours
  want_attr 5 16 1 0x17 "the frame"
  want_attr 5 24 39 0x1E "the title"
  want_attr 9 18 25 0x1A "Processing Security Level"
  # Below and right of the screen, nothing.
  if [ "$h" -gt 25 ]; then
    tail -n +26 "$work/during.txt" | grep -q '[^ ]' && fail "rows below 25 are not blank mid-run"
  fi

  # Resized to less than the screen while held: the next frame shows the
  # part that fits.
  tmx resize-window -t k -x 60 -y 20
  frame_wait
  release "$gate"
  held "$gate" 3
  small_top="               █$(printf '▀%.0s' $(seq 44))"
  repainted() { [ "$(pane | sed -n 4p)" = "$small_top" ]; }
  wait_until 30 "the frame was not repainted at 60 x 20" repainted || pane
  pane >"$work/small.txt"
  [ "$(wc -l <"$work/small.txt")" = 20 ] || fail "the small pane shows $(wc -l <"$work/small.txt") rows"
  echo "run $size: held with $bar of 49 blocks; repainted at 60 x 20 with" \
    "$(sed -n 15p "$work/small.txt" | tr -cd '█' | wc -m) blocks"
  tmx resize-window -t k -x "$w" -y "$h"
  release "$gate"
  if finished 0; then
    cp "$work/users.dat" "$work/h-users.dat"
    rm -rf "$work/h"
    mkdir "$work/h"
    cp "$settings" "$work/h/KELVOR.DAT"
    mv "$work/h-users.dat" "$work/h/SFUSERS.DAT"
    (cd "$work/h" && "$kelvor" 20 10 0 </dev/null >"$work/headless.txt")
    same_picture "$w" "$h" "$work/headless.txt"
    cmp -s "$work/d/SFUSERS.DAT" "$work/h/SFUSERS.DAT" || fail "the user file differs from the headless run's"
    parse_colours
    want_attr 20 18 16 0x1E "Done Processing!"
    [ "$(cursor | cut -d' ' -f2-)" = "0 23" ] || fail "cursor at $(cursor), expected column 1 of row 24"
  fi
done

# --- Stopped on the terminal: Ctrl+C mid-run, SIGTERM at the utility's
# question, SIGHUP in the menu's line input. Each ends with exit status 1,
# the cursor shown and the terminal's modes as they were.
fail_context="Ctrl+C mid-run"
settings=$work/settings-run.dat
cp "$settings" "$work/d/KELVOR.DAT"
cp "$work/users.dat" "$work/d/SFUSERS.DAT"
rm -f "$work/d/KELVOR.LOG"
hold_at 500001
start 80 25 20 10 0
preload=
held "$gate" 1
tmx send-keys -t k C-c
held_signalled "$gate" 1
release "$gate"
if finished 1; then
  grep -aq -- '--- Error: Run Stopped At User #' "$work/d/KELVOR.LOG" || fail "no stop line in the log"
  pane_shows 'Done Processing!' || fail "no 'Done Processing!' after the stop"
fi

# Ctrl+Z mid-run, under an interactive shell with job control (as a sysop
# runs it): while suspended the cursor is shown again; "fg" resumes the run,
# which repaints and goes on to its end.
fail_context="Ctrl+Z mid-run"
if command -v bash >/dev/null; then
  cp "$work/users.dat" "$work/d/SFUSERS.DAT"
  new_server
  rm -f "$work/pid" "$work/rc" "$work/before" "$work/after"
  hold_at 500001
  tmx new-session -d -x 80 -y 25 -s k -c "$work/d" \
    "env -i PATH=\"$PATH\" TERM=xterm-256color LC_ALL=$LC_ALL ASAN_OPTIONS='$ASAN_OPTIONS' \
     UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' PS1='ready> ' bash --norc --noprofile -i"
  wait_for "ready>"
  tmx send-keys -t k -l "stty -g >'$work/before'; ($preload sh -c 'echo \$\$ >\"$work/pid\"; exec \"\$0\" 20 10 0' '$kelvor'; echo \$? >'$work/rc'; stty -g >'$work/after')"
  preload=
  tmx send-keys -t k Enter
  wait_for "Processing Security Level"
  held "$gate" 1
  tmx send-keys -t k C-z
  wait_for "Stopped"
  # The shell reports the job stopped as soon as the subshell around the
  # program is; the program itself stops after it has put the terminal
  # back. A "fg" sent before that would find it still running, and it
  # would then stop for good.
  pid=$(cat "$work/pid")
  stopped() { [ "$(proc_state "$pid")" = T ]; }
  wait_until 30 "the program did not stop on Ctrl+Z" stopped
  [ -s "$work/rc" ] && fail "the run ended on Ctrl+Z"
  cursor_shown || fail "the cursor is hidden while suspended"
  tmx send-keys -t k fg Enter
  # Resumed, it waits at the hold again until let go.
  resumed() { [ "$(proc_state "$pid")" != T ]; }
  wait_until 30 "fg did not resume the program" resumed
  release "$gate"
  if finished 0; then
    pane_shows 'Done Processing!' || fail "no 'Done Processing!' after the resume"
    pane | sed -n 4p | grep -q '^               █▀▀▀*█$' || fail "the frame is not repainted after the resume"
  fi
fi

fail_context="SIGTERM at the question"
cp "$work/small.dat" "$work/d/SFUSERS.DAT"
start 80 25 UTILITY
wait_for "Do You Wish To Continue [Y/N]?"
kill -TERM "$(cat "$work/pid")"
finished 1 && { cmp -s "$work/small.dat" "$work/d/SFUSERS.DAT" || fail "the user file changed"; }

fail_context="SIGHUP in the line input"
settings=$work/settings.dat
cp "$settings" "$work/d/KELVOR.DAT"
start 80 25 CONFIG
wait_for "Please Make A Selection:"
tmx send-keys -t k 1 4
wait_for "Enter Full Path And File Name:"
tmx send-keys -t k -l 'c:\x.log'
wait_for 'c:\x.log'
kill -HUP "$(cat "$work/pid")"
finished 1 && { cmp -s "$settings" "$work/d/KELVOR.DAT" || fail "KELVOR.DAT changed"; }

finish tmux_modes
