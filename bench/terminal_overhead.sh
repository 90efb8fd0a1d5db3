#!/usr/bin/env bash
# What drawing on a terminal costs a long maintenance run: the same run over
# a generated user file of COUNT records, headless (output to a file) and in
# an 80 x 25 tmux pane, alternately, ROUNDS times each. Prints each time and
# the ratio of the medians (terminal / headless).
# Usage: terminal_overhead.sh <build-dir> [COUNT] [ROUNDS]
set -eu
BUILD=$(realpath "${1:?usage: $0 <build-dir> [count] [rounds]}")
COUNT=${2:-1000000}
ROUNDS=${3:-3}
command -v tmux >/dev/null || { echo "tmux is needed"; exit 1; }

DIR=$(mktemp -d)
SOCKET="kelvor-bench-$$"
trap 'tmux -L "$SOCKET" kill-server >/dev/null 2>&1; rm -rf "$DIR"' EXIT
cd "$DIR"
"$BUILD/gen_users" orig.dat "$COUNT" 1
export LC_ALL=C.UTF-8

now() { date +%s.%N; }
headless=() terminal=()
for round in $(seq 1 "$ROUNDS"); do
  cp orig.dat SFUSERS.DAT
  t0=$(now)
  "$BUILD/kelvor" 20 10 0 > screen.txt || true
  headless+=("$(echo "$(now) - $t0" | bc)")

  cp orig.dat SFUSERS.DAT
  rm -f done
  # A server per round: a new session on one still shutting down fails.
  SOCKET="kelvor-bench-$$-$round"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$DIR'; s=\$(date +%s.%N); '$BUILD/kelvor' 20 10 0; e=\$(date +%s.%N); echo \"\$e - \$s\" | bc > done; sleep 60"
  while [ ! -s done ]; do sleep 0.05; done
  terminal+=("$(cat done)")
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
  echo "round $round: headless ${headless[-1]} s, terminal ${terminal[-1]} s"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
h=$(median "${headless[@]}")
t=$(median "${terminal[@]}")
echo "median: headless $h s, terminal $t s, ratio $(echo "scale=2; $t / $h" | bc)"
