#!/bin/bash
# Speed and memory of kelvor-report, measured side by side in one go.
#   bash bench/report_bench.sh [build-dir] [runs] [--against old-build-dir]
# On a generated 1,000,000-user file, "preview 20 10 30" (0.1% and 10% of
# the users listed) and "levels", each in the default table form, against
# cat FILE > /dev/null: medians of the runs, taken in turns. Then the peak
# RSS of both verbs for 100,000 and 1,000,000 users, which must not grow
# with the file.
# With --against, the old build's kelvor-report runs beside the build's own
# (the new one) in every round, in turns, against the same cat runs, and
# each figure is shown for both with the new/old ratio of its median. Both
# then give preview and levels on each file in table, tsv and json on one
# frozen clock, and their stdout, stderr and exit status must be the same
# byte for byte; the exit status is 1 when they are not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/common.sh
source "$here/common.sh"
parse_args "$here/../build" "$@"
bins=("$build/kelvor-report")
[ -z "$old" ] || bins+=("$old/kelvor-report")
gen=$build/gen_users
for f in "${bins[@]}" "$gen"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for d in quiet heavy small; do
  mkdir "$work/$d"
  { printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } > "$work/$d/KELVOR.DAT"
done
echo "generating user files..."
"$gen" "$work/quiet/SFUSERS.DAT" "$users" 1 --level=20 --fraction=0.001
"$gen" "$work/heavy/SFUSERS.DAT" "$users" 2 --level=20 --fraction=0.1
"$gen" "$work/small/SFUSERS.DAT" "$small_users" 3 --level=20 --fraction=0.001

# One file of samples per figure and binary (.0 the new, .1 the old).
for b in "${!bins[@]}"; do
  : > "$work/t_quiet.$b"; : > "$work/t_heavy.$b"; : > "$work/t_levels.$b"
done
: > "$work/t_cat"
# One untimed pass, so that every timed one reads the files from the cache.
cat "$work/quiet/SFUSERS.DAT" "$work/heavy/SFUSERS.DAT" > /dev/null
for i in $(seq "$runs"); do
  echo "round $i of $runs"
  set_turns "$i"
  timed cat "$work/quiet/SFUSERS.DAT" >> "$work/t_cat"
  for b in "${turns[@]}"; do
    timed "${bins[b]}" -C "$work/quiet" preview 20 10 30 >> "$work/t_quiet.$b"
    timed "${bins[b]}" -C "$work/heavy" preview 20 10 30 >> "$work/t_heavy.$b"
    timed "${bins[b]}" -C "$work/quiet" levels >> "$work/t_levels.$b"
  done
done

rss() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$1" -C "$2" "${@:3}" 2>&1 > /dev/null | tail -n 1
  else
    echo "?"
  fi
}

# With one binary the lines name none; with two each names its own.
who() { [ -z "$old" ] || printf '%s ' "${labels[$1]}"; }
# figure NAME SAMPLES: the line of each binary, then their new/old ratio.
figure() {
  local b t
  for b in "${!bins[@]}"; do
    t=$(median < "$work/$2.$b")
    echo "  $(who "$b")$1: $(ms "$t"): ratio $(ratio "$t" "$c") (limit 1.3)"
  done
  [ -z "$old" ] || echo "  new/old $(ratio "$(median < "$work/$2.0")" "$(median < "$work/$2.1")")"
}
# both_rss DIR ARGS...: each binary's peak RSS for ARGS on DIR's files.
both_rss() {
  local b out=""
  for b in "${!bins[@]}"; do
    [ -z "$out" ] || out+=", "
    out+="$(who "$b")$(rss "${bins[b]}" "$@") KiB"
  done
  echo "$out"
}

c=$(median < "$work/t_cat")
rows=$("${bins[0]}" -C "$work/heavy" preview 20 10 30 --format tsv | tail -n +2 | wc -l)
echo
echo "kelvor-report, $users_text users, against cat $(ms "$c"):"
figure "preview, 0.1% listed" t_quiet
figure "preview, $rows listed" t_heavy
figure "levels" t_levels
echo "kelvor-report peak RSS (flat in the file's size):"
echo "  preview: $small_text users $(both_rss "$work/small" preview 20 10 30), $users_text users $(both_rss "$work/heavy" preview 20 10 30)"
echo "  levels: $small_text users $(both_rss "$work/small" levels), $users_text users $(both_rss "$work/heavy" levels)"

if [ -n "$old" ]; then
  echo "kelvor-report new and old, byte for byte ($(clock_note)):"
  : > "$work/same.txt"
  for d in quiet heavy; do
    for verb in "preview 20 10 30" levels; do
      for format in table tsv json; do
        for b in 0 1; do
          # shellcheck disable=SC2086  # the verb's words
          captured "$work/same/${labels[b]}" "${bins[b]}" -C "$work/$d" $verb --format "$format"
        done
        before=$differences
        compare_outputs "$work/same" stdout:stdout stderr:stderr status:"exit status" > "$work/this.txt"
        if [ "$differences" -ne "$before" ]; then
          echo "  $d users, ${verb%% *} --format $format:" >> "$work/same.txt"
          cat "$work/this.txt" >> "$work/same.txt"
        fi
        rm -rf "$work/same"
      done
    done
  done
  if [ "$differences" -eq 0 ]; then
    echo "  the same: preview and levels, table, tsv and json, on the quiet and the heavy users (stdout, stderr, exit status)"
  else
    cat "$work/same.txt"
  fi
fi
[ "$differences" -eq 0 ] || exit 1
