#!/usr/bin/env bash
# SIGKILL at chosen moments of a large walking run (the night, the utility
# or a restore of a night), then "kelvor-undo restore 1": the user file is
# byte for byte what it was before the night or utility, however far the
# killed run had got (after a killed restore, restore 1 takes the night
# back again, whatever the killed restore put back). A kill lands at a
# journal write, at the user file's store of a random user, at a log write,
# or once the journal reaches a random size, wherever the program is then.
#   bash tests/undo_kill.sh <path-to-kelvor> <build-dir> [kills]
set -uo pipefail
kelvor=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$1")}")
kills=${3:-24}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
gen=$build/gen_users
undo=$build/kelvor-undo
[ -x "$gen" ] || skip "gen_users is missing"
[ -x "$undo" ] || skip "kelvor-undo is missing"
export LC_ALL=C
work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
build_fail_io "$work"
"${CC:-cc}" -O2 -o kill_when_grown "$here/lib/kill_when_grown.c" || skip "kill_when_grown does not build"

# A third of the users due, restamped: the journal holds old and new dates.
users=400000
"$gen" original.dat "$users" 31 --level=20 --fraction=0.33 || exit 1
{ printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } >KELVOR.DAT
cp original.dat SFUSERS.DAT
"$kelvor" 20 10 0 >/dev/null || { echo "FAIL: the complete run failed"; exit 1; }
journal_bytes=$(stat -c %s KELVOR.UND)
blocks=$(((users + 831) / 832))
# The journal takes a batch of entries for up to 4 blocks in one append
# (after one of 1 and one of 2), so the night makes at least this many.
appends=$(((blocks + 3) / 4))

gate=$work/gate
mkfifo "$gate"

# The runs killed, in turns: each with its keys, and whether a night is
# done before it (the one a restore takes back).
modes=(night utility restore)
declare -A cmd_of=([night]="$kelvor 20 10 0" [utility]="$kelvor UTILITY" [restore]="$undo restore 1")
declare -A keys_of=([night]="" [utility]='Y20\r' [restore]="")

mid=0
for i in $(seq "$kills"); do
  mode=${modes[$((i % 3))]}
  cp original.dat SFUSERS.DAT
  rm -f KELVOR.LOG KELVOR.UND KELVOR.UNT "$gate".[0-9]*
  if [ "$mode" = restore ]; then
    "$kelvor" 20 10 0 >/dev/null || { fail "kill $i: the night before the restore failed"; continue; }
    rm -f KELVOR.LOG
  fi
  read -r -a run_cmd <<<"${cmd_of[$mode]}"
  run_keys=${keys_of[$mode]}
  hold=() target=0
  moment_kind=$(((i / 3) % 4))
  # The utility writes no change log: its third moment is a store too.
  [ "$mode" = utility ] && [ "$moment_kind" = 3 ] && moment_kind=2
  case $moment_kind in
    1) n=$(($(random $((appends - 1))) + 1))
      [ "$mode" = night ] || n=$(($(random 3) + 1))
      moment="at journal append $n"
      hold=(FAIL_IO_NAME=KELVOR.UND FAIL_IO_OP=write FAIL_IO_N=$n) ;;
    2) user=$(($(random "$users") + 1))
      moment="at the store of the first changed user from #$user"
      hold=(FAIL_IO_NAME=SFUSERS.DAT FAIL_IO_OP=store FAIL_IO_AT=$(((user - 1) * 315))) ;;
    3) n=$(($(random 50000) + 2))
      moment="at log write $n"
      hold=(FAIL_IO_NAME=KELVOR.LOG FAIL_IO_OP=write FAIL_IO_N=$n) ;;
    0) target=$((1 + $(random "$journal_bytes")))
      [ "$mode" = restore ] && target=$((journal_bytes + 1 + $(random 4096)))
      moment="at $target journal bytes" ;;
  esac
  what="kill $i of the $mode $moment"
  kill_night "$what" KELVOR.UND "$target" "${hold[@]}"
  unset run_cmd run_keys
  [ "$mode" = restore ] || cmp -s original.dat SFUSERS.DAT || mid=$((mid + 1))
  runs=$("$undo" list --format tsv | tail -n +2 | wc -l)
  if [ "$runs" = 0 ]; then
    cmp -s original.dat SFUSERS.DAT || fail "$what: records changed with nothing in the journal"
    continue
  fi
  if [ "$mode" != restore ]; then
    "$undo" list --format tsv | sed -n 2p | grep -q $'\tunfinished\t' ||
      fail "$what: the killed run does not read as unfinished"
  fi
  "$undo" restore 1 --format tsv >restore.tsv 2>restore.err ||
    fail "$what: restore 1 failed: $(cat restore.err)"
  grep -q $'\tchanged since$' restore.tsv && fail "$what: a record reads as changed since"
  cmp -s original.dat SFUSERS.DAT || fail "$what: restore 1 did not give the file back"
done
echo "$kills kills (the night, the utility and a restore in turns), $mid nights or utilities killed after some change"
finish undo_kill
