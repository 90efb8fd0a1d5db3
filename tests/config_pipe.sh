#!/usr/bin/env bash
# Drives `kelvor CONFIG` with piped keys in scratch directories and checks
# the settings file byte for byte, the exit status and the final screen that
# a run without a terminal prints.
set -uo pipefail
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/harness.sh"


# settings_bytes REPLACE DIRECT LOG PATH > file: a 56-byte record with the
# path's bytes behind it zero.
settings_bytes() {
  printf "\\x$(printf %02x "$1")\\x00\\x$(printf %02x "$2")\\x00\\x$(printf %02x "$3")\\x00"
  printf '%s' "$4"
  head -c $((50 - ${#4})) /dev/zero
}

default_record() { settings_bytes 1 1 1 'C:\SF\WORK\KELVOR.LOG'; }

# run NAME KEYS [RECORD-FILE]: a fresh directory (holding a copy of
# RECORD-FILE as KELVOR.DAT when given), KEYS piped in; sets $dir, $rc and
# leaves the printed screen in $dir/screen.
run() {
  dir=$scratch/$1
  mkdir -p "$dir"
  [ $# -ge 3 ] && cp "$3" "$dir/KELVOR.DAT"
  (cd "$dir" && printf '%b' "$2" | TERM=dumb "$kelvor" CONFIG >screen 2>stderr)
  rc=$?
}

expect_rc() { [ "$rc" = "$1" ] || fail "$name: exit status $rc, expected $1"; }

expect_file() {
  if ! cmp -s "$1" "$dir/KELVOR.DAT"; then
    fail "$name: KELVOR.DAT differs"
    echo "expected:"; xxd "$1"
    echo "got:"; xxd "$dir/KELVOR.DAT" 2>&1
  fi
}

last_line() { tail -n 1 "$dir/screen"; }

# 1. Fresh directory: every switch toggled off, a typed path upper-cased,
#    saved. The whole printed screen is checked.
name=toggle_and_save
run $name '1234c:\\bbs\\logs\\maint.log\rS'
expect_rc 0
settings_bytes 0 0 0 'C:\BBS\LOGS\MAINT.LOG' >"$scratch/expected"
expect_file "$scratch/expected"
cat >"$scratch/screen.expected" <<'EOF'

KELVOR v1.20 - Internal Config By The KELVOR Developers
Security Level Maintenance For Your BBS

Keeps Every Subscriber At The Level They Paid For

<1> Use Direct Screen Writes.........................: No
<2> Log All Changes To A Log File....................: No
<3> Replace Subscription Date With New After Change..: No
<4> Full Path And File Name Of The Log File..........:
    C:\BBS\LOGS\MAINT.LOG

<S> Save and Quit.....................................
<Q> Quit..............................................

Please Make A Selection:


Done Saving!
EOF
if ! cmp -s "$scratch/screen.expected" "$dir/screen"; then
  fail "$name: printed screen differs"
  diff "$scratch/screen.expected" "$dir/screen"
fi

# 2. A flag stored as 2 shows Yes; q leaves the file exactly as it was.
name=quit_keeps_file
settings_bytes 2 0 1 'C:\SF\WORK\KELVOR.LOG' >"$scratch/two"
run $name '13q' "$scratch/two"
expect_rc 0
expect_file "$scratch/two"
[ "$(last_line)" = "Aborting!" ] || fail "$name: last line '$(last_line)'"
grep -qx '<3> Replace Subscription Date With New After Change..: No' "$dir/screen" ||
  fail "$name: item 3 not shown as toggled"

# 3. A path with "%" is stored as typed apart from its letters; a flag stored
#    as 2 becomes 0 after one toggle.
name=percent_path
settings_bytes 2 0 1 '' >"$scratch/two_nopath"
run $name '34c:\\100%s%n%%.log\rs' "$scratch/two_nopath"
expect_rc 0
settings_bytes 0 0 1 'C:\100%S%N%%.LOG' >"$scratch/expected"
expect_file "$scratch/expected"
grep -qx '    C:\\100%S%N%%.LOG' "$dir/screen" || fail "$name: path not shown"

# 4. Enter on the empty field keeps the old path.
name=empty_answer
run $name '4\rS' "$scratch/two"
expect_rc 0
expect_file "$scratch/two"

# 5. Escape sequences: arrows, function keys and PgDn (whose scan code is
#    the code of "Q") do nothing; the path is edited with Home, Right and
#    Insert.
name=keys_and_edit
run $name '\x1b[A\x1bOP\x1b[6~\x1b[3~\x1b[15~x4c:\\x.log\x1b[H\x1b[C\x1b[C\x1b[Ca\x1b[2~y\rS' "$scratch/two"
expect_rc 0
settings_bytes 2 0 1 'C:\AY.LOG' >"$scratch/expected"
# The bytes behind the new path's zero keep what the old path left there.
printf '\\KELVOR.LOG' | dd of="$scratch/expected" bs=1 seek=16 conv=notrunc status=none
expect_file "$scratch/expected"
[ "$(last_line)" = "Done Saving!" ] || fail "$name: last line '$(last_line)'"

# 6. End of input at the menu, inside the path field and inside an escape
#    sequence: exit status 1 and nothing saved.
for keys in '' '1' '4c:\\x' '2\x1b['; do
  name="end_of_input '$keys'"
  run end_of_input "$keys" "$scratch/two"
  expect_rc 1
  expect_file "$scratch/two"
  grep -q 'Done Saving!\|Aborting!' "$dir/screen" && fail "$name: finished as if answered"
  rm -rf "$dir"
done

# 7. A save that fails: KELVOR.DAT is a directory and cannot be written.
name=failed_save
mkdir -p "$scratch/$name/KELVOR.DAT"
run $name '1S'
expect_rc 1
[ "$(last_line)" = "Error Saving KELVOR.DAT!" ] || fail "$name: last line '$(last_line)'"
[ -d "$dir/KELVOR.DAT" ] || fail "$name: KELVOR.DAT replaced"

finish config_pipe
