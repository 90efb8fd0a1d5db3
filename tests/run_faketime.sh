#!/bin/bash
# The nightly run end to end: the real binary, headless, on a small user file
# on 31 March 1993 at 22:15:42; the rewritten file, the change log and the
# printed screen must be exactly the expected ones.
#   bash tests/run_faketime.sh <path-to-kelvor> <build-dir>
set -euo pipefail
kelvor=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v faketime >/dev/null; then
  echo "skipped: faketime is not installed"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# record NAME LEVEL DATE-WORD TIME-WORD FILL: one 315-byte user record.
record() {
  local name=$1 level=$2 date=$3 time=$4 fill=$5
  local len=${#name}
  printf "\\x$(printf %02x "$len")%s" "$name"
  head -c $((113 - len)) /dev/zero | tr '\0' "$fill"
  printf "\\x$(printf %02x $((level & 255)))\\x$(printf %02x $(((level >> 8) & 255)))"
  head -c 36 /dev/zero | tr '\0' "$fill"
  printf "\\x$(printf %02x $((time & 255)))\\x$(printf %02x $((time >> 8)))"
  printf "\\x$(printf %02x $((date & 255)))\\x$(printf %02x $((date >> 8)))"
  head -c 159 /dev/zero | tr '\0' "$fill"
}
pack() { echo $(((($1 - 1980) & 127) * 512 + $2 * 32 + $3)); }

today=$(pack 1993 3 31)
now=$((22 * 2048 + 15 * 32 + 21))
{
  record "ALICE ANDERS" 20 "$(pack 1993 2 1)" 1 a   # 58 days: lowered
  record "BOB BAKER" 20 "$(pack 1993 3 1)" 2 b      # 30 days: lowered
  record "CAROL CLARK" 20 "$(pack 1993 3 2)" 3 c    # 29 days: kept
  record "DAVE DIXON" 100 "$(pack 1990 1 1)" 4 d    # another level
  record "EVE EVANS" 20 0 5 e                       # no date: 0 days
  record "FRANK FOX" 20 "$(pack 2100 1 1)" 6 f      # far ahead, wraps: lowered
} > SFUSERS.DAT
printf 'TAIL' >> SFUSERS.DAT
{
  record "ALICE ANDERS" 10 "$today" "$now" a
  record "BOB BAKER" 10 "$today" "$now" b
  record "CAROL CLARK" 20 "$(pack 1993 3 2)" 3 c
  record "DAVE DIXON" 100 "$(pack 1990 1 1)" 4 d
  record "EVE EVANS" 20 0 5 e
  record "FRANK FOX" 10 "$today" "$now" f
} > expected.dat
printf 'TAIL' >> expected.dat

# Settings: restamp on, logging on, the log in a directory named in another
# letter case with DOS separators.
mkdir logs
{ printf '\x01\x00\x01\x00\x01\x00%s' 'LOGS\KELVOR.LOG'; head -c 35 /dev/zero; } > KELVOR.DAT

rule=$(printf '%*s' 79 '' | tr ' ' '-')
line() { printf '\xfe #%s %-35s Security Lowered To 10 From 20\r\n' "$1" "$2"; }
added=$'\xfe Added 03-31-93 To The Subscription Date Field\r\n'
{
  printf '\r\n03-31-93 Maint Ran\r\n%s\r\n' "$rule"
  line 1 "ALICE ANDERS"; printf '%s' "$added"
  line 2 "BOB BAKER"; printf '%s' "$added"
  line 6 "FRANK FOX"; printf '%s' "$added"
  printf -- '--- 3 User(s) Changed\r\n%s' "$rule"
} > expected.log

status=0
faketime '1993-03-31 22:15:42' "$kelvor" 20 10 30 > screen.txt < /dev/null || status=$?
fail=0
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; fail=1; }
cmp SFUSERS.DAT expected.dat || { echo "user file differs"; fail=1; }
cmp logs/KELVOR.LOG expected.log || { echo "change log differs"; fail=1; }
if ! diff -u "$here/data/run_faketime.screen" screen.txt; then
  echo "printed screen differs"
  fail=1
fi
[ "$fail" -eq 0 ] && echo "passed"
exit "$fail"
