#!/usr/bin/env bash
# The command words and file names have DOS letter case whatever the
# locale: under a Turkish locale, where the C library does not take "i" and
# "I" for one letter, "config" still opens the menu, "utility" the reset,
# and a log path "INDEX.LOG" still finds the existing "index.log".
set -uo pipefail
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib/harness.sh"
require_tools localedef
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/loc" "$work/d"
localedef -i tr_TR -f UTF-8 "$work/loc/tr_TR.UTF-8" >/dev/null 2>&1 ||
  skip "no Turkish locale source (package locales)"
export LOCPATH=$work/loc LC_ALL=tr_TR.UTF-8
cd "$work/d" || exit 1

# Without a terminal each mode ends at the end of its keys, with status 1.
printf '' | "$kelvor" config >screen 2>&1
rc=$?
grep -q "Internal Config" screen || fail "'config' did not open the menu"
[ "$rc" = 1 ] || fail "'config' ended with $rc, expected 1"
printf 'N' | "$kelvor" utility >screen 2>&1
grep -q "Abort!" screen || fail "'utility' did not open the reset"

# Logging on, the path in upper case; the existing log is in lower case.
{ printf '\x01\x00\x00\x00\x01\x00INDEX.LOG'; head -c 41 /dev/zero; } >KELVOR.DAT
printf 'old line\r\n' >index.log
head -c 315 /dev/zero >SFUSERS.DAT
"$kelvor" 20 10 0 >screen 2>&1 || fail "the run ended with $?"
[ -e INDEX.LOG ] && fail "a new INDEX.LOG was made beside index.log"
grep -q "Maint Ran" index.log || fail "the run did not append to index.log"

finish turkish_locale
