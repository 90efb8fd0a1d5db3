#!/bin/bash
# Speed and memory of the nightly run, measured side by side in one go.
#   bash bench/run_bench.sh [build-dir] [runs] [--against old-build-dir]
# Every run is "kelvor 20 20 0" on a fresh copy of a generated user file
# (copied outside the timed part), with logging and restamping on, so that
# every run does the same work. Figures are medians of the runs, taken in
# turns with what they are compared with:
#   quiet night (0.1% lowered), headless  vs  cat FILE > /dev/null, and
#     bench/minimal_io.c on the same file beside both (what its I/O alone
#     costs against cat, and the night against that)
#   quiet night in an 80 x 25 tmux terminal  vs  the same, headless
#   heavy night (10% lowered), headless  vs  bench/minimal_io.c (which
#     makes the night's one log append per change and its undo journal
#     writes and syncs, no more and no fewer)
# minimal_io stores each record as the night must, through a mapping that
# cannot lengthen the file; beside it runs minimal_io with pwrite stores,
# which a file cut meanwhile would grow back from: what that store costs.
#   peak RSS for 100,000 and 1,000,000 users.
# With --against, the old build's kelvor runs beside the build's own (the
# new one) in every round, in turns, on the same files, against the same
# cat and minimal_io runs, and each figure is shown for both with the
# new/old ratio of its median. Both then run the quiet and the heavy night
# once more on one frozen clock, and their stdout, stderr, exit status,
# change log and user file must be the same byte for byte; the exit status
# is 1 when they are not. The undo journal, KELVOR.UND, is the new build's
# own: where the old one makes none, it is checked instead by restoring the
# night with kelvor-undo, which must give the user file back as it was.
# bench/report_bench.sh does the same for kelvor-report.
# KELVOR_BENCH_USERS (the users of the large files) and KELVOR_BENCH_RUNS
# shrink both, to see that they run (bench/common.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/common.sh
source "$here/common.sh"
parse_args "$here/../build" "$@"
bins=("$build/kelvor")
[ -z "$old" ] || bins+=("$old/kelvor")
gen=$build/gen_users
for f in "${bins[@]}" "$gen"; do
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
"$gen" "$work/quiet.dat" "$users" 1 --level=20 --fraction=0.001
"$gen" "$work/heavy.dat" "$users" 2 --level=20 --fraction=0.1
"$gen" "$work/small.dat" "$small_users" 3 --level=20 --fraction=0.001

fresh() { cp "$1" "$work/run/SFUSERS.DAT"; rm -f "$work/run/KELVOR.LOG" "$work/run/KELVOR.UND" "$work/run/KELVOR.UNT"; sync -f "$work/run/SFUSERS.DAT" 2>/dev/null || true; }
# run_kelvor BINARY, from the user file's folder, so that no extra process
# is timed.
run_kelvor() { "$1" 20 20 0 < /dev/null; }
# Each run gets a server of its own: the last one exits with its session,
# and a new session on a server still shutting down fails.
tmux_runs=0
run_tmux() {
  rm -f "$work/tmux.ns"
  tmux_runs=$((tmux_runs + 1))
  socket="kelvor-bench-$$-$tmux_runs"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$work/run' && export LANG=C.UTF-8 TERM=xterm-256color; s=\$(date +%s%N); '$1' 20 20 0 < /dev/null; e=\$(date +%s%N); echo \$((e - s)) > '$work/tmux.ns.part'; mv '$work/tmux.ns.part' '$work/tmux.ns'"
  while [ ! -s "$work/tmux.ns" ]; do sleep 0.05; done
  cat "$work/tmux.ns"
}

# A journal at its bound: 8 heavy nights of the build's own, for the night
# that must shorten it (read it whole, write the 7 it keeps anew, rename).
if [ -x "$build/kelvor-undo" ]; then
  for i in 1 2 3 4 5 6 7 8; do
    fresh "$work/heavy.dat"; cp "$work/full.und" "$work/run/KELVOR.UND" 2>/dev/null || true
    (cd "$work/run" && run_kelvor "$build/kelvor" > /dev/null)
    cp "$work/run/KELVOR.UND" "$work/full.und"
  done
fi
: > "$work/h_bound"

# One file of samples per figure and binary (.0 the new, .1 the old).
for b in "${!bins[@]}"; do
  : > "$work/q_kelvor.$b"; : > "$work/t_tmux.$b"; : > "$work/t_head.$b"; : > "$work/h_kelvor.$b"
done
: > "$work/q_cat"; : > "$work/q_min"; : > "$work/h_min"; : > "$work/q_minp"; : > "$work/h_minp"
# A restore of the heavy night, each build's own undo over its own night.
restores=0
for b in "${!bins[@]}"; do
  : > "$work/h_undo.$b"
  [ -x "${bins[b]}-undo" ] && restores=$((restores + 1))
done
run_undo() { "$1-undo" restore 1 --format tsv > /dev/null; }
cd "$work/run"
for i in $(seq "$runs"); do
  echo "round $i of $runs"
  set_turns "$i"
  for b in "${turns[@]}"; do
    fresh "$work/quiet.dat"; timed run_kelvor "${bins[b]}" >> "$work/q_kelvor.$b"
  done
  timed cat "$work/run/SFUSERS.DAT" >> "$work/q_cat"
  fresh "$work/quiet.dat"; timed "$work/minimal_io" "$work/run/SFUSERS.DAT" 20 "$work/run/KELVOR.LOG" "$work/run/KELVOR.UND" >> "$work/q_min"
  fresh "$work/quiet.dat"; timed "$work/minimal_io" "$work/run/SFUSERS.DAT" 20 "$work/run/KELVOR.LOG" "$work/run/KELVOR.UND" pwrite >> "$work/q_minp"
  if command -v tmux > /dev/null; then
    for b in "${turns[@]}"; do
      fresh "$work/quiet.dat"; run_tmux "${bins[b]}" >> "$work/t_tmux.$b"
      fresh "$work/quiet.dat"; timed run_kelvor "${bins[b]}" >> "$work/t_head.$b"
    done
  fi
  for b in "${turns[@]}"; do
    fresh "$work/heavy.dat"; timed run_kelvor "${bins[b]}" >> "$work/h_kelvor.$b"
  done
  fresh "$work/heavy.dat"; timed "$work/minimal_io" "$work/run/SFUSERS.DAT" 20 "$work/run/KELVOR.LOG" "$work/run/KELVOR.UND" >> "$work/h_min"
  fresh "$work/heavy.dat"; timed "$work/minimal_io" "$work/run/SFUSERS.DAT" 20 "$work/run/KELVOR.LOG" "$work/run/KELVOR.UND" pwrite >> "$work/h_minp"
  if [ "$restores" = "${#bins[@]}" ]; then
    for b in "${turns[@]}"; do
      fresh "$work/heavy.dat"; run_kelvor "${bins[b]}" > /dev/null
      timed run_undo "${bins[b]}" >> "$work/h_undo.$b"
    done
  fi
  if [ -s "$work/full.und" ]; then
    fresh "$work/heavy.dat"; cp "$work/full.und" "$work/run/KELVOR.UND"
    timed run_kelvor "${bins[0]}" >> "$work/h_bound"
  fi
done

rss() {
  fresh "$2"
  if [ -x /usr/bin/time ]; then
    (cd "$work/run" && /usr/bin/time -f %M "$1" 20 20 0 < /dev/null 2>&1 > /dev/null | tail -n 1)
  else
    echo "?"
  fi
}

# With one binary the lines name none; with two each names its own.
who() { [ -z "$old" ] || printf '%s ' "${labels[$1]}"; }
# new_old SAMPLES...: the new/old ratio of each named figure's medians.
new_old() {
  [ -n "$old" ] || return 0
  local parts=() s
  for s in "$@"; do
    parts+=("$(ratio "$(median < "$work/$s.0")" "$(median < "$work/$s.1")")")
  done
  echo "  new/old ${parts[*]}"
}

q_c=$(median < "$work/q_cat"); q_m=$(median < "$work/q_min"); h_m=$(median < "$work/h_min")
q_p=$(median < "$work/q_minp"); h_p=$(median < "$work/h_minp")
echo
echo "quiet night, $users_text users, 0.1% lowered:"
for b in "${!bins[@]}"; do
  q_k=$(median < "$work/q_kelvor.$b")
  echo "  $(who "$b")headless $(ms "$q_k"), cat $(ms "$q_c"): ratio $(ratio "$q_k" "$q_c") (limit 1.5, goal 1.2)"
done
new_old q_kelvor
nights=(); pnights=()
for b in "${!bins[@]}"; do
  nights+=("$(who "$b")$(ratio "$(median < "$work/q_kelvor.$b")" "$q_m")")
  pnights+=("$(who "$b")$(ratio "$(median < "$work/q_kelvor.$b")" "$q_p")")
done
if [ -z "$old" ]; then
  echo "  minimal_io $(ms "$q_m"): $(ratio "$q_m" "$q_c") x cat; the night ${nights[0]} x minimal_io (goal 1.10)"
  echo "  minimal_io with pwrite stores $(ms "$q_p"): the night ${pnights[0]} x it"
else
  echo "  minimal_io $(ms "$q_m"): $(ratio "$q_m" "$q_c") x cat; the night x minimal_io: ${nights[0]}, ${nights[1]} (goal 1.10)"
  echo "  minimal_io with pwrite stores $(ms "$q_p"): the night x it: ${pnights[0]}, ${pnights[1]}"
fi
if [ -s "$work/t_tmux.0" ]; then
  for b in "${!bins[@]}"; do
    t_t=$(median < "$work/t_tmux.$b"); t_h=$(median < "$work/t_head.$b")
    echo "  $(who "$b")tmux 80x25 $(ms "$t_t"), headless $(ms "$t_h"): ratio $(ratio "$t_t" "$t_h") (limit 1.2)"
  done
  if [ -n "$old" ]; then
    echo "  new/old tmux $(ratio "$(median < "$work/t_tmux.0")" "$(median < "$work/t_tmux.1")"), headless $(ratio "$(median < "$work/t_head.0")" "$(median < "$work/t_head.1")")"
  fi
else
  echo "  tmux: skipped (not installed)"
fi
echo "heavy night, $users_text users, 10% lowered:"
for b in "${!bins[@]}"; do
  h_k=$(median < "$work/h_kelvor.$b")
  echo "  $(who "$b")headless $(ms "$h_k"), minimal_io $(ms "$h_m"): ratio $(ratio "$h_k" "$h_m") (limit 1.5, goal 1.05); with pwrite stores $(ms "$h_p"): $(ratio "$h_k" "$h_p")"
done
new_old h_kelvor
if [ -s "$work/h_undo.0" ]; then
  for b in "${!bins[@]}"; do
    echo "  $(who "$b")restore 1 of it: $(ms "$(median < "$work/h_undo.$b")"), $(ratio "$(median < "$work/h_undo.$b")" "$(median < "$work/h_kelvor.$b")") x the night"
  done
  new_old h_undo
fi
if [ -s "$work/h_bound" ]; then
  h_b=$(median < "$work/h_bound")
  echo "  $(who 0)over a journal at its bound ($(($(stat -c %s "$work/full.und") / 1024)) KiB, 8 heavy nights): $(ms "$h_b"), $(ratio "$h_b" "$(median < "$work/h_kelvor.0")") x the night with no journal"
fi
echo "peak RSS (limit 4096 KiB, flat in the file size):"
for size in "small:$small_text" "quiet:$users_text"; do
  line="  ${size#*:} users:"
  for b in "${!bins[@]}"; do
    line+=" $(who "$b")$(rss "${bins[b]}" "$work/${size%%:*}.dat") KiB"
    [ "$b" -eq $((${#bins[@]} - 1)) ] || line+=","
  done
  echo "$line"
done

if [ -n "$old" ]; then
  echo "new and old, byte for byte ($(clock_note)):"
  journals=()
  for night in quiet heavy; do
    for b in 0 1; do
      fresh "$work/$night.dat"
      out="$work/same/${labels[b]}"
      (cd "$work/run" && captured "$out" "${bins[b]}" 20 20 0)
      [ ! -e "$work/run/KELVOR.LOG" ] || mv "$work/run/KELVOR.LOG" "$out/"
      if [ -e "$work/run/KELVOR.UND" ] && [ -x "${bins[b]}-undo" ]; then
        cp "$work/run/SFUSERS.DAT" "$out/"
        journal_bytes=$(stat -c %s "$work/run/KELVOR.UND")
        if (cd "$work/run" && "${bins[b]}-undo" restore 1 --format tsv > /dev/null) &&
           cmp -s "$work/run/SFUSERS.DAT" "$work/$night.dat"; then
          journals+=("$night night ${labels[b]}: KELVOR.UND $journal_bytes bytes; restore 1 gives the file back")
        else
          journals+=("$night night ${labels[b]}: KELVOR.UND $journal_bytes bytes; restore 1 DOES NOT give the file back")
          differences=$((differences + 1))
        fi
      else
        mv "$work/run/SFUSERS.DAT" "$out/"
      fi
    done
    before=$differences
    compare_outputs "$work/same" stdout:stdout stderr:stderr status:"exit status" \
      KELVOR.LOG:"change log" SFUSERS.DAT:"user file:315" > "$work/same.txt"
    if [ "$differences" -eq "$before" ]; then
      echo "  $night night: the same (stdout, stderr, exit status, change log, user file)"
    else
      echo "  $night night:"
      cat "$work/same.txt"
    fi
    rm -rf "$work/same"
  done
  for line in "${journals[@]}"; do echo "  the undo journal, $line"; done
fi

# kelvor-report beside the night's figures, on files of its own.
echo
report_status=0
bash "$here/report_bench.sh" "$build" "$runs" ${old:+--against "$old"} | sed -n '/^kelvor-report/,$p' || report_status=$?
[ "$differences" -eq 0 ] || exit 1
exit "$report_status"
