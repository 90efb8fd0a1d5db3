#!/usr/bin/env bash
# The crontab lines the README, kelvor(1) (as man shows it) and KELVOR.DOC
# give, run as cron runs them: by sh, in cron's bare environment, with the
# folder and the program's path put in for this build. What cron mails is
# what the command prints past its redirections; on a failing night that
# must hold kelvor's reason and its status, and kelvor.last only the
# screen. A good night mails nothing, and a folder that is gone must not be
# blamed on kelvor. The man pages' lines must also fit an 80-column
# terminal.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$here/.." && pwd)
require_tools man
use_utf8_locale
source "$here/lib/records.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# entries FILE: the crontab entries in FILE, one a line. An entry shown
# broken after "||" (cron knows no continued lines) is joined again.
entries() {
  awk '
    held != "" { sub(/^ +/, ""); print held " " $0; held = ""; next }
    /^ *30 4 \* \* \* / {
      sub(/^ +/, "")
      if ($0 ~ /\|\|$/) { held = $0; next }
      print
    }' "$1"
}

MANWIDTH=80 man -l "$src/doc/kelvor.1" 2>/dev/null >"$work/kelvor.1.txt"
declare -A paths=()
for doc in README.md kelvor.1 KELVOR.DOC; do
  case $doc in
    README.md) file=$src/README.md ;;
    kelvor.1) file=$work/kelvor.1.txt ;;
    *) file=$src/doc/$doc ;;
  esac
  entries "$file" >"$work/entries"
  [ -s "$work/entries" ] || fail "$doc holds no crontab line"
  while IFS= read -r entry; do
    fail_context="$doc, $(grep -o '/[a-z/]*bin/kelvor' <<<"$entry")"
    command=$(sed -E 's/^([^ ]+ +){5}//' <<<"$entry")
    # The program by the path an install gives it: the package's, or
    # cmake --install's, which cron's PATH does not hold.
    case $command in
      *" /usr/bin/kelvor "*) paths[$doc]+=" package" ;;
      *" /usr/local/bin/kelvor "*) paths[$doc]+=" cmake" ;;
      *) fail "the line runs kelvor by neither /usr/bin nor /usr/local/bin" ;;
    esac
    command=${command//\/usr\/local\/bin\/kelvor/$kelvor}
    command=${command//\/usr\/bin\/kelvor/$kelvor}
    [[ $command == *"cd /bbs "* ]] || { fail "the line does not cd to /bbs"; continue; }
    # cron_run FOLDER: the command with FOLDER for /bbs; what cron would
    # mail goes to $work/mail.
    cron_run() {
      (cd / && env -i HOME=/ LOGNAME=nobody PATH=/usr/bin:/bin SHELL=/bin/sh \
        sh -c "${command//\/bbs/$1}" </dev/null >"$work/mail" 2>&1)
    }

    # A failing night: the log's folder is missing.
    fresh_fixture "$work/bbs" night_fixture
    rm -r "$work/bbs/logs"
    cron_run "$work/bbs"
    grep -q '^kelvor: change log .*: No such file or directory' "$work/mail" ||
      fail "a failing night's reason is not mailed: $(cat "$work/mail")"
    grep -qx 'kelvor ended with status 1' "$work/mail" ||
      fail "a failing night's status is not mailed: $(cat "$work/mail")"
    grep -q 'Error Opening' "$work/bbs/kelvor.last" ||
      fail "kelvor.last does not hold the night's screen"
    grep -q '^kelvor' "$work/bbs/kelvor.last" &&
      fail "kelvor.last holds what cron should have mailed: $(grep '^kelvor' "$work/bbs/kelvor.last")"

    # A good night mails nothing.
    fresh_fixture "$work/bbs" night_fixture
    cron_run "$work/bbs"
    [ -s "$work/mail" ] && fail "a good night mails: $(cat "$work/mail")"
    grep -q 'Done Processing!' "$work/bbs/kelvor.last" ||
      fail "a good night's kelvor.last does not hold its screen"

    # The folder is gone: the shell says so; kelvor never ran.
    cron_run "$work/gone"
    [ -s "$work/mail" ] || fail "a missing folder mails nothing"
    grep -q 'kelvor ended' "$work/mail" &&
      fail "a missing folder is blamed on kelvor: $(cat "$work/mail")"
  done <"$work/entries"
done
fail_context=
# The README and KELVOR.DOC give a line for each install; kelvor(1), which
# both install, the package's.
for doc in README.md KELVOR.DOC; do
  [[ ${paths[$doc]:-} == *package* && ${paths[$doc]} == *cmake* ]] ||
    fail "$doc does not give a line for each install (has:${paths[$doc]:-})"
done

# Every line of the manual pages fits 80 columns as man shows it there.
for page in kelvor kelvor-report kelvor-undo; do
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    [ "${#line}" -le 80 ] || fail "$page(1) line $n is ${#line} columns wide: $line"
  done < <(MANWIDTH=80 man -l "$src/doc/$page.1" 2>/dev/null)
done

finish cron_line
