#!/bin/bash
# Speed and memory of the nightly run, measured side by side in one go.
#   bash bench/run_bench.sh [build-dir] [runs]
# Every run is "kelvor 20 20 0" on a fresh copy of a generated user file
# (copied outside the timed part), with logging and restamping on, so that
# every run does the same work. Figures are medians of the runs, taken in
# turns with what they are compared with:
#   quiet night (0.1% lowered), headless  vs  cat FILE > /dev/null, and
#     bench/minimal_io.c on the same file beside both (what its I/O alone
#     costs against cat, and the night against that)
#   quiet night in an 80 x 25 tmux terminal  vs  the same, headless
#   heavy night (10% lowered), headless  vs  bench/minimal_io.c (which
#     makes the same one log append per change)
#   peak RSS for 100,000 and 1,000,000 users.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
runs=${2:-7}
[ "$runs" -ge 1 ] 2>/dev/null || { echo "runs must be a number of at least 1" >&2; exit 1; }
kelvor=$build/kelvor
gen=$build/gen_users
for f in "$kelvor" "$gen"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
work=$(mktemp -d)
socket="kelvor-bench-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/minimal_io" "$here/minimal_io.c"

mkdir "$work/run"
{ printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } > "$work/run/KELVOR.DAT"
echo "generating user files..."
"$gen" "$work/quiet.dat" 1000000 1 --level=20 --fraction=0.001
"$gen" "$work/heavy.dat" 1000000 2 --level=20 --fraction=0.1
"$gen" "$work/small.dat" 100000 3 --level=20 --fraction=0.001

now_ns() { date +%s%N; }
fresh() { cp "$1" "$work/run/SFUSERS.DAT"; rm -f "$work/run/KELVOR.LOG"; sync -f "$work/run/SFUSERS.DAT" 2>/dev/null || true; }
# Prints the nanoseconds the command took.
timed() { local s e; s=$(now_ns); "$@" > /dev/null; e=$(now_ns); echo $((e - s)); }
# Run from the user file's folder, so that no extra process is timed.
run_kelvor() { "$kelvor" 20 20 0 < /dev/null; }
# Each run gets a server of its own: the last one exits with its session,
# and a new session on a server still shutting down fails.
tmux_runs=0
run_tmux() {
  rm -f "$work/tmux.ns"
  tmux_runs=$((tmux_runs + 1))
  socket="kelvor-bench-$$-$tmux_runs"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$work/run' && export LANG=C.UTF-8 TERM=xterm-256color; s=\$(date +%s%N); '$kelvor' 20 20 0 < /dev/null; e=\$(date +%s%N); echo \$((e - s)) > '$work/tmux.ns.part'; mv '$work/tmux.ns.part' '$work/tmux.ns'"
  while [ ! -s "$work/tmux.ns" ]; do sleep 0.05; done
  cat "$work/tmux.ns"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
ms() { awk -v a="$1" 'BEGIN {printf "%.1f ms", a / 1e6}'; }

: > "$work/q_kelvor"; : > "$work/q_cat"; : > "$work/t_tmux"; : > "$work/t_head"
: > "$work/h_kelvor"; : > "$work/h_min"; : > "$work/q_min"
cd "$work/run"
for i in $(seq "$runs"); do
  echo "round $i of $runs"
  fresh "$work/quiet.dat"; timed run_kelvor >> "$work/q_kelvor"
  timed cat "$work/run/SFUSERS.DAT" >> "$work/q_cat"
  fresh "$work/quiet.dat"; timed "$work/minimal_io" "$work/run/SFUSERS.DAT" 20 "$work/run/KELVOR.LOG" >> "$work/q_min"
  if command -v tmux > /dev/null; then
    fresh "$work/quiet.dat"; run_tmux >> "$work/t_tmux"
    fresh "$work/quiet.dat"; timed run_kelvor >> "$work/t_head"
  fi
  fresh "$work/heavy.dat"; timed run_kelvor >> "$work/h_kelvor"
  fresh "$work/heavy.dat"; timed "$work/minimal_io" "$work/run/SFUSERS.DAT" 20 "$work/run/KELVOR.LOG" >> "$work/h_min"
done

rss() {
  fresh "$1"
  if [ -x /usr/bin/time ]; then
    (cd "$work/run" && /usr/bin/time -f %M "$kelvor" 20 20 0 < /dev/null 2>&1 > /dev/null | tail -n 1)
  else
    echo "?"
  fi
}

q_k=$(median < "$work/q_kelvor"); q_c=$(median < "$work/q_cat"); q_m=$(median < "$work/q_min")
h_k=$(median < "$work/h_kelvor"); h_m=$(median < "$work/h_min")
echo
echo "quiet night, 1,000,000 users, 0.1% lowered:"
echo "  headless $(ms "$q_k"), cat $(ms "$q_c"): ratio $(ratio "$q_k" "$q_c") (limit 1.5, goal 1.2)"
echo "  minimal_io $(ms "$q_m"): $(ratio "$q_m" "$q_c") x cat; the night $(ratio "$q_k" "$q_m") x minimal_io"
if [ -s "$work/t_tmux" ]; then
  t_t=$(median < "$work/t_tmux"); t_h=$(median < "$work/t_head")
  echo "  tmux 80x25 $(ms "$t_t"), headless $(ms "$t_h"): ratio $(ratio "$t_t" "$t_h") (limit 1.2)"
else
  echo "  tmux: skipped (not installed)"
fi
echo "heavy night, 1,000,000 users, 10% lowered:"
echo "  headless $(ms "$h_k"), minimal_io $(ms "$h_m"): ratio $(ratio "$h_k" "$h_m") (limit 1.5)"
echo "peak RSS (limit 4096 KiB, flat in the file size):"
echo "  100,000 users: $(rss "$work/small.dat") KiB"
echo "  1,000,000 users: $(rss "$work/quiet.dat") KiB"

# kelvor-report beside the night's figures, on files of its own.
echo
bash "$here/report_bench.sh" "$build" "$runs" | sed -n '/^kelvor-report/,$p'
