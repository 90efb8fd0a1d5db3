#!/usr/bin/env bash
# Standard error names every file by its absolute path, as the DOS name
# rules found it, in both programs: a crontab that runs several boards must
# show which one failed. The folder is named as the shell reached it (through
# a link: the link's name), a file that is a link is named, not followed, and
# parts that do not exist are given as spelled.
#   bash tests/absolute_paths.sh <path-to-kelvor> <build-dir>
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
export LC_ALL=C TERM=dumb
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/srv/one"
ln -s srv/one "$work/one"
board=$work/one

# settings LOGPATH: KELVOR.DAT with every switch on and that log path.
settings() {
  { printf '\001\000\001\000\001\000%s' "$1"; head -c $((50 - ${#1})) /dev/zero; } >"$board/KELVOR.DAT"
}

# want PROGRAM-AND-ARGS... -- LINE: run in $board (cd'd to through the link,
# as a crontab's "cd /bbs/one" does) and compare standard error.
want() {
  local args=() line
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  line=$2
  local got
  got=$(cd "$board" && "${args[@]}" </dev/null 2>&1 >/dev/null)
  [ "$got" = "$line" ] || fail "${args[*]##*/}: standard error '$got', expected '$line'"
}

# A log folder that does not exist: given as spelled, below the link's name.
settings 'LOGS\KELVOR.LOG'
want "$kelvor" 20 10 30 -- "kelvor: change log $board/LOGS/KELVOR.LOG: No such file or directory (set its path with kelvor CONFIG)"

# The folder there in other letters: its real name; the user file missing.
mkdir "$board/logs"
want "$kelvor" 20 10 30 -- "kelvor: $board/SFUSERS.DAT: No such file or directory"

# A user file found in other letters, and no file: named as found.
mkdir "$board/sfusers.dat"
want "$kelvor" 20 10 30 -- "kelvor: $board/sfusers.dat: Is a directory"
rmdir "$board/sfusers.dat"

# A link to nothing: the link is named, not where it points.
ln -s /nonexistent/USERS "$board/SFUSERS.DAT"
want "$kelvor" 20 10 30 -- "kelvor: $board/SFUSERS.DAT: No such file or directory"
rm "$board/SFUSERS.DAT"

# A lock held: the board's folder.
printf 'x%.0s' $(seq 315) >"$board/SFUSERS.DAT"
if command -v flock >/dev/null 2>&1; then
  flock "$board/KELVOR.DAT" sh -c "cd '$board' && '$kelvor' 20 10 30 </dev/null >/dev/null 2>'$work/err'"
  [ "$(cat "$work/err")" = "kelvor: another kelvor is running in $board (KELVOR.DAT is locked)" ] ||
    fail "a held lock: standard error '$(cat "$work/err")'"
else
  skip_part "flock is not installed"
fi

# kelvor-report, its folder given relative with -C from the link's parent.
report=$build/kelvor-report
rm "$board/SFUSERS.DAT"
got=$(cd "$work" && "$report" -C one levels 2>&1 >/dev/null)
[ "$got" = "kelvor-report: $board/SFUSERS.DAT: No such file or directory" ] ||
  fail "kelvor-report -C one levels: standard error '$got'"
got=$(cd "$work/srv" && "$report" -C ./one/ log GONE/NEW.LOG 2>&1 >/dev/null)
[ "$got" = "kelvor-report: change log $work/srv/one/GONE/NEW.LOG: No such file or directory" ] ||
  fail "kelvor-report -C ./one/ log GONE/NEW.LOG: standard error '$got'"

finish absolute_paths
