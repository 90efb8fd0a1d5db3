#!/usr/bin/env bash
# A settings file, user file or change log that is a named pipe is not a
# file the program can use: it must say so or go on without it, and never
# wait for a writer or reader that will not come. Each run gets 10 seconds
# and then SIGTERM, which must end it too.
set -uo pipefail
export LC_ALL=C
kelvor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib/harness.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A record with logging on and the log at KELVOR.LOG.
settings() {
  printf '\x01\x00\x00\x00\x01\x00KELVOR.LOG'
  head -c 40 /dev/zero
}

for fifo in KELVOR.DAT SFUSERS.DAT KELVOR.LOG; do
  dir=$scratch/$fifo
  mkdir -p "$dir"
  [ $fifo = KELVOR.DAT ] || settings >"$dir/KELVOR.DAT"
  [ $fifo = SFUSERS.DAT ] || head -c 315 /dev/zero >"$dir/SFUSERS.DAT"
  mkfifo "$dir/$fifo"
  (cd "$dir" && TERM=dumb timeout -k 5 10 "$kelvor" 20 10 30 </dev/null >screen 2>&1)
  rc=$?
  case $rc in
    0 | 1) ;;
    124) fail "$fifo as a named pipe: still running after 10 seconds, ended by SIGTERM" ;;
    137) fail "$fifo as a named pipe: still running after 10 seconds, and SIGTERM did not end it" ;;
    *) fail "$fifo as a named pipe: exit status $rc" ;;
  esac
  [ -p "$dir/$fifo" ] || fail "$fifo: the named pipe was replaced"
done
finish fifo_files
