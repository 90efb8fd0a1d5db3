#!/usr/bin/env bash
# Feeds the real program bad input of every kind it can meet: settings files
# of odd sizes and random bytes, user files that are a directory, a dangling
# link, short, long or random, odd command-line words, random key streams,
# and user names that hold escape sequences, CR, LF and BEL.
#
# Every run must end within 20 seconds with status 0 or 1 and without a
# sanitizer report (when the binary has sanitizers). Without a terminal the
# printed screen holds no control byte but the line ends; the change log's
# lines stay one per line; records change only in their level and stamp
# words. On a terminal (a pty, then a tmux pane) no escape sequence of a
# user name reaches the terminal: the name shows as code page 437 glyphs.
set -uo pipefail
export LC_ALL=C
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib/harness.sh"
scratch=$(mktemp -d)
socket=kelvor-$$-bad-input
cleanup() {
  command -v tmux >/dev/null && tmx kill-server 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:exitcode=99
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1:exitcode=99
runs=0


# prand SEED COUNT: COUNT bytes of a fixed pseudo-random sequence, so that a
# failure can be repeated.
prand() {
  local s=$1 n=$2 out='' hex i
  for ((i = 0; i < n; i++)); do
    s=$(((s * 1103515245 + 12345) & 0x7fffffff))
    printf -v hex '%02x' $(((s >> 16) & 255))
    out+="\\x$hex"
  done
  printf '%b' "$out"
}

# le16 VALUE: two bytes, little-endian.
le16() {
  printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"
}

# settings_bytes REPLACE DIRECT LOG PATH: a 56-byte settings record.
settings_bytes() {
  le16 "$1"
  le16 "$2"
  le16 "$3"
  printf '%s' "$4"
  head -c $((50 - ${#4})) /dev/zero
}

# record NAME LEVEL DATE-WORD: one 315-byte user record; NAME is given as
# printf %b escapes, at most 113 bytes. Bytes the program does not know are
# 0xAA, so that a change to them shows.
record() {
  local n
  n=$(printf '%b' "$1" | wc -c)
  printf "\\x$(printf %02x "$n")"
  printf '%b' "$1"
  head -c $((113 - n)) /dev/zero | tr '\0' '\252'
  le16 "$2"
  head -c 36 /dev/zero | tr '\0' '\252'
  le16 $((3 << 11))  # 03:00:00
  le16 "$3"
  head -c 159 /dev/zero | tr '\0' '\252'
}

# A stamp of 1 February 1993: years since 1980, month, day.
feb93=$(((13 << 9) | (2 << 5) | 1))

# run DIR ARGS...: the program in DIR without a terminal, keys from
# $DIR/keys when it exists (else none); sets $rc and leaves the printed
# screen in $DIR/screen and what it wrote to stderr in $DIR/stderr.
run() {
  local dir=$1
  shift
  local keys=/dev/null
  [ -e "$dir/keys" ] && keys=$dir/keys
  (cd "$dir" && TERM=dumb timeout 20 "$kelvor" "$@" <"$keys" >screen 2>stderr)
  rc=$?
  runs=$((runs + 1))
  check_run "$dir" "$*"
}

# check_run DIR WHAT: status (2 only for the usage box), sanitizers and a screen free of control bytes.
check_run() {
  local what="$(basename "$1") (${2:0:60})"
  case $rc in
    0 | 1 | 2) ;;
    124) fail "$what: still running after 20 seconds" ;;
    *) fail "$what: exit status $rc" ;;
  esac
  if grep -qE 'Sanitizer|runtime error:' "$1/stderr"; then
    fail "$what: sanitizer report"
    head -30 "$1/stderr"
  fi
  if grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$1/screen"; then
    fail "$what: a control byte in the printed screen"
    grep -n $'[\x01-\x09\x0b-\x1f\x7f]' "$1/screen" | od -c | head -5
  fi
}

# check_log FILE WHAT: every line end is CR LF, and no line holds another
# control byte (the last line, which a run leaves open, included).
check_log() {
  [ -e "$1" ] || return 0
  local bad
  bad=$(od -An -v -tu1 "$1" | tr -s ' ' '\n' | awk '
    $1 == "" { next }
    { b = $1 + 0; i++ }
    cr && b != 10 { print "CR alone at byte " i - 1; exit }
    b == 10 && !cr { print "LF alone at byte " i; exit }
    (b < 32 && b != 10 && b != 13) || b == 127 { print "byte " b " at " i; exit }
    { cr = (b == 13) }
    END { if (cr) print "CR alone at the end" }')
  [ -z "$bad" ] || fail "$2: change log: $bad"
}

# changed_offsets OLD NEW: the 0-based offsets within their record of every
# byte that differs, one per line.
changed_offsets() {
  cmp -l "$1" "$2" 2>/dev/null | awk '{ print ($1 - 1) % 315 }' | sort -un
}

# check_only_fields OLD NEW WHAT ALLOWED...: the user file kept its size and
# only the listed offsets changed.
check_only_fields() {
  local old=$1 new=$2 what=$3
  shift 3
  if [ "$(wc -c <"$old")" != "$(wc -c <"$new")" ]; then
    fail "$what: the user file changed its size"
    return
  fi
  local off
  for off in $(changed_offsets "$old" "$new"); do
    case " $* " in
      *" $off "*) ;;
      *) fail "$what: record byte $off changed" ;;
    esac
  done
}

fresh() {
  local dir=$scratch/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}

plain_users() {
  record 'Alice Lapsed' 20 "$feb93"
  record 'Bob Other' 30 "$feb93"
  record 'Carol Clear' 20 0
}

# 1. Settings files of odd sizes and random bytes, each under the usage box,
#    a maintenance run and CONFIG answered Q. An existing settings file is
#    never rewritten unless the menu saves.
settings_case() {
  local name=$1 src=$2 dir
  for mode in usage run config; do
    dir=$(fresh "settings-$name-$mode")
    cp "$src" "$dir/KELVOR.DAT"
    plain_users >"$dir/SFUSERS.DAT"
    case $mode in
      usage)
        run "$dir"
        [ "$rc" = 2 ] || fail "settings $name (usage): exit status $rc, expected 2"
        ;;
      run) run "$dir" 20 10 0 ;;
      config)
        printf 'Q' >"$dir/keys"
        run "$dir" CONFIG
        ;;
    esac
    cmp -s "$src" "$dir/KELVOR.DAT" || fail "settings $name ($mode): KELVOR.DAT changed"
    for log in "$dir"/*; do
      case $(basename "$log") in
        KELVOR.DAT | KELVOR.UND | SFUSERS.DAT | screen | stderr | keys) ;;
        *) check_log "$log" "settings $name ($mode)" ;;
      esac
    done
    if [ $mode = run ]; then
      plain_users >"$scratch/users.before"
      check_only_fields "$scratch/users.before" "$dir/SFUSERS.DAT" \
        "settings $name" 114 115 152 153 154 155
    fi
  done
}
settings_bytes 1 0 1 KELVOR.LOG >"$scratch/full"
: >"$scratch/s0"
head -c 6 "$scratch/full" >"$scratch/s6"
head -c 55 "$scratch/full" >"$scratch/s55"
{ cat "$scratch/full"; printf 'X'; } >"$scratch/s57"
{ settings_bytes 0 1 1 BIG.LOG; head -c $((1024 * 1024 - 56)) /dev/zero | tr '\0' '\377'; } >"$scratch/s1m"
# No zero byte in the path: all 50 bytes are the name.
{ head -c 6 "$scratch/full"; printf 'L%.0s' $(seq 50); } >"$scratch/snozero"
for size in 0 6 55 57 1m nozero; do
  settings_case "$size" "$scratch/s$size"
done
# Random records: separators and the drive colon in the path are replaced,
# so that the log stays inside the scratch directory.
for seed in 1 2 3 4 5 6; do
  { prand "$seed" 6; prand $((seed + 100)) 50 | tr '/\\:' 'xxx'; } >"$scratch/srand$seed"
  settings_case "random$seed" "$scratch/srand$seed"
done

# 2. User files that cannot be a user file, and short, long and random ones.
settings_bytes 1 0 1 KELVOR.LOG >"$scratch/logging"
userfile_case() {
  local name=$1 dir
  dir=$(fresh "users-$name")
  cp "$scratch/logging" "$dir/KELVOR.DAT"
  echo "$dir"
}

dir=$(userfile_case directory)
mkdir "$dir/SFUSERS.DAT"
run "$dir" 20 10 0
[ "$rc" = 1 ] || fail "directory: exit status $rc, expected 1"
grep -q 'Error Opening SFUSERS.DAT; Or Could Not Locate It.' "$dir/screen" ||
  fail "directory: no message"
printf 'Y20\r' >"$dir/keys"
run "$dir" UTILITY

dir=$(userfile_case dangling)
ln -s "$dir/missing/NOWHERE.DAT" "$dir/SFUSERS.DAT"
run "$dir" 20 10 0
[ "$rc" = 1 ] || fail "dangling link: exit status $rc, expected 1"
[ -e "$dir/NOWHERE.DAT" ] && fail "dangling link: its target was created"
printf 'Y20\r' >"$dir/keys"
run "$dir" UTILITY
[ -e "$dir/NOWHERE.DAT" ] && fail "dangling link (UTILITY): its target was created"

for size in 0 314 316; do
  dir=$(userfile_case "size$size")
  { record 'Dana Short' 20 "$feb93"; printf '\x42'; } | head -c "$size" >"$dir/SFUSERS.DAT"
  cp "$dir/SFUSERS.DAT" "$scratch/before"
  run "$dir" 20 10 0
  [ "$rc" = 0 ] || fail "size $size: exit status $rc, expected 0"
  check_log "$dir/KELVOR.LOG" "size $size"
  check_only_fields "$scratch/before" "$dir/SFUSERS.DAT" "size $size" 114 115 152 153 154 155
  lowered=$(grep -c 'Dana Short' "$dir/KELVOR.LOG")
  [ "$lowered" = $((size >= 315 ? 1 : 0)) ] || fail "size $size: $lowered user(s) logged"
  if [ "$size" = 316 ] && [ "$(tail -c 1 "$dir/SFUSERS.DAT")" != B ]; then
    fail "size 316: the trailing byte changed"
  fi
done

# Random user files: the first record's level is the one processed, and a
# threshold of -32768 days lowers every user at that level. Names are random
# bytes, so the log must turn their control bytes into "?".
for seed in 11 12 13 14; do
  dir=$(userfile_case "random$seed")
  prand "$seed" $((315 * 6 + 100)) >"$dir/SFUSERS.DAT"
  cp "$dir/SFUSERS.DAT" "$scratch/before"
  level=$(od -An -s -j 114 -N 2 "$dir/SFUSERS.DAT" | tr -d ' ')
  run "$dir" "$level" 7 -32768
  [ "$rc" = 0 ] || fail "random users $seed: exit status $rc, expected 0"
  check_log "$dir/KELVOR.LOG" "random users $seed"
  check_only_fields "$scratch/before" "$dir/SFUSERS.DAT" "random users $seed" 114 115 152 153 154 155
  cmp -s <(tail -c 100 "$scratch/before") <(tail -c 100 "$dir/SFUSERS.DAT") ||
    fail "random users $seed: the trailing piece changed"
  [ "$(grep -c 'Security Lowered To 7' "$dir/KELVOR.LOG")" -ge 1 ] ||
    fail "random users $seed: the first user was not lowered"

  # The utility, answered with that level: only the stamp words change.
  cp "$scratch/before" "$dir/SFUSERS.DAT"
  printf 'Y%s\r' "$level" >"$dir/keys"
  run "$dir" UTILITY
  check_only_fields "$scratch/before" "$dir/SFUSERS.DAT" "random users $seed (UTILITY)" 152 153 154 155
done

# 3. Command-line words: each alone (the usage box), as the first of three
#    (a run for the level it converts to) and among too many.
huge9=$(printf '9%.0s' $(seq 100000))
hugeA=$(printf 'A%.0s' $(seq 100000))
words=("$huge9" "$hugeA" $'\xc3\x84\xc3\x96\xc3\x9c' $'\xff\xfe' $'\xef\xbc\x92\xef\xbc\x90'
  - +5 ' 20' 99999999999999999999 '' $'\x1b[2J' $'CONFIG\n' $'\tUTILITY')
levels=(-1 0 0 0 0 0 5 20 -1 0 0 0 0)
for i in "${!words[@]}"; do
  w=${words[$i]}
  dir=$(fresh "word$i")
  cp "$scratch/logging" "$dir/KELVOR.DAT"
  plain_users >"$dir/SFUSERS.DAT"
  run "$dir" "$w"
  [ "$rc" = 2 ] || fail "word $i alone: exit status $rc, expected 2"
  grep -q 'Invaild Command Line:' "$dir/screen" || fail "word $i alone: no usage box"
  run "$dir" "$w" 10 30
  [ "$rc" = 0 ] || fail "word $i as a level: exit status $rc, expected 0"
  grep -Eq "Processing Security Level ${levels[$i]} +Only" "$dir/screen" ||
    fail "word $i as a level: level ${levels[$i]} not shown"
  run "$dir" 20 "$w" "$w" "$w"
  [ "$rc" = 2 ] || fail "word $i among four: exit status $rc, expected 2"
  grep -q 'Invaild Command Line:' "$dir/screen" || fail "word $i among four: no usage box"
done

# 4. Random key streams into CONFIG and UTILITY. A saved settings file is
#    always one whole record; the user file changes only in stamp words.
for seed in 21 22 23 24 25 26 27 28; do
  dir=$(fresh "keys$seed")
  cp "$scratch/logging" "$dir/KELVOR.DAT"
  prand "$seed" 4096 >"$dir/keys"
  run "$dir" CONFIG
  [ "$(wc -c <"$dir/KELVOR.DAT")" = 56 ] || fail "keys $seed: KELVOR.DAT is not 56 bytes"
  plain_users >"$dir/SFUSERS.DAT"
  cp "$scratch/logging" "$dir/KELVOR.DAT"
  # Led by Y, so that the stream reaches the level field.
  { printf 'Y'; prand $((seed + 50)) 4096; } >"$dir/keys"
  run "$dir" UTILITY
  plain_users >"$scratch/before"
  check_only_fields "$scratch/before" "$dir/SFUSERS.DAT" "keys $seed (UTILITY)" 152 153 154 155
done

# 5. User names that hold escape sequences, CR, LF and BEL.
# The title-setting one comes last, so that it stays on the final picture
# (a terminal receives the pictures coalesced, not every name).
evil_names=(
  '\x1b[6n\x1b[?1049h\x1bc'
  '\x1bP1$qm\x1b\\\\'
  'Carriage\rReturn'
  'Line\nFeed'
  'Ding\x07Dong'
  '\x1b[31;1mRed\x1b[0m\x1b[8;1;1t'
  '\x1b]0;PWNED\x07'
)
evil_users() {
  local n
  for n in "${evil_names[@]}"; do record "$n" 20 "$feb93"; done
}
dir=$(fresh names)
cp "$scratch/logging" "$dir/KELVOR.DAT"
evil_users >"$dir/SFUSERS.DAT"
cp "$dir/SFUSERS.DAT" "$scratch/before"
run "$dir" 20 10 30
[ "$rc" = 0 ] || fail "names: exit status $rc, expected 0"
check_log "$dir/KELVOR.LOG" names
[ "$(grep -c 'Security Lowered To 10 From 20' "$dir/KELVOR.LOG")" = "${#evil_names[@]}" ] ||
  fail "names: not every user logged once"
grep -q '?]0;PWNED?' "$dir/KELVOR.LOG" || fail "names: the log does not show ESC and BEL as ?"
grep -q 'Line?Feed' "$dir/KELVOR.LOG" || fail "names: the log does not show LF as ?"
check_only_fields "$scratch/before" "$dir/SFUSERS.DAT" names 114 115 152 153 154 155

# The same run with standard output a terminal: every byte the program
# writes is recorded. None of the names' sequences may appear, and the first
# name must show as the glyph of ESC (U+2190) followed by its text.
pty_run() {
  python3 - "$@" <<'EOF'
import fcntl, os, pty, struct, sys, termios
out, args = sys.argv[1], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.execvpe(args[0], args, dict(os.environ, TERM="xterm-256color",
                                     LANG="C.UTF-8", LC_ALL="C.UTF-8"))
data = b""
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    data += chunk
_, status = os.waitpid(pid, 0)
open(out, "wb").write(data)
sys.exit(os.waitstatus_to_exitcode(status))
EOF
}
if command -v python3 >/dev/null; then
  dir=$(fresh names-pty)
  cp "$scratch/logging" "$dir/KELVOR.DAT"
  evil_users >"$dir/SFUSERS.DAT"
  (cd "$dir" && pty_run "$dir/raw" timeout --foreground 20 "$kelvor" 20 10 30 2>"$dir/stderr")
  rc=$?
  runs=$((runs + 1))
  : >"$dir/screen"
  check_run "$dir" "20 10 30 on a pty"
  for seq in '\x1b]' '\x1bP' '\x1b\\' '\x1b[6n' '\x1b[?1049h' '\x1bc' '\x1b[31;1m' '\x1b[8;1;1t'; do
    if grep -qF "$(printf '%b' "$seq")" "$dir/raw"; then
      fail "names on a pty: the terminal received $seq"
    fi
  done
  grep -qF "$(printf '\xe2\x86\x90]0;PWNED')" "$dir/raw" ||
    fail "names on a pty: the first name is not shown as glyphs"
else
  skip_part "the pty pass: python3 is missing"
fi

# And in a tmux pane: the title a name tries to set stays unset, and the
# pane shows the glyphs.
if command -v tmux >/dev/null; then
  dir=$(fresh names-tmux)
  cp "$scratch/logging" "$dir/KELVOR.DAT"
  evil_users >"$dir/SFUSERS.DAT"
  tmx new-session -d -s k -x 80 -y 25 -c "$dir" \
    "LC_ALL=C.UTF-8 timeout --foreground 20 '$kelvor' 20 10 30 2>'$dir/stderr'; echo \$? >'$dir/rc'; sleep 60"
  wait_file "$dir/rc"
  rc=$(cat "$dir/rc" 2>/dev/null || echo 124)
  runs=$((runs + 1))
  # The program has ended; tmux may not have read its last bytes yet.
  wait_for 'Done Processing!' >/dev/null
  tmx capture-pane -p -t k >"$dir/pane"
  : >"$dir/screen"
  check_run "$dir" "20 10 30 in tmux"
  grep -q 'Done Processing!' "$dir/pane" || fail "names in tmux: the run did not finish"
  grep -qF "$(printf '\xe2\x86\x90]0;PWNED')" "$dir/pane" ||
    fail "names in tmux: the last name is not shown as glyphs"
  title=$(tmx display-message -p -t k '#{pane_title}')
  case $title in
    *PWNED*) fail "names in tmux: a name set the pane title" ;;
  esac
  [ "$(tmx display-message -p -t k '#{alternate_on}')" = 1 ] &&
    fail "names in tmux: a name switched to the alternate screen"
  tmx kill-server 2>/dev/null
else
  skip_part "the tmux pass: tmux is missing"
fi

echo "bad_input: $runs runs"
finish bad_input
