#!/bin/bash
# Two builds of kelvor-report timed against each other in one go.
#   bash bench/report_side_by_side.sh BUILD_A BUILD_B [runs]
# On generated 1,000,000-user files (as bench/report_bench.sh makes them),
# each verb is run by A and by B in turns, the order swapped every round,
# so that the machine's load falls on both alike. Prints the medians and
# B's time as a ratio of A's: below 1.00, B is the faster. Then the peak
# RSS of each.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_A BUILD_B [runs]" >&2; exit 1; }
a=$(realpath "$1")/kelvor-report
b=$(realpath "$2")/kelvor-report
gen=$(realpath "$1")/gen_users
runs=${3:-21}
[ "$runs" -ge 1 ] 2>/dev/null || { echo "runs must be a number of at least 1" >&2; exit 1; }
for f in "$a" "$b" "$gen"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for d in quiet heavy; do
  mkdir "$work/$d"
  { printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } > "$work/$d/KELVOR.DAT"
done
echo "generating user files..."
"$gen" "$work/quiet/SFUSERS.DAT" 1000000 1 --level=20 --fraction=0.001
"$gen" "$work/heavy/SFUSERS.DAT" 1000000 2 --level=20 --fraction=0.1

# name|folder|arguments
cases=(
  "preview, 0.1% listed|quiet|preview 20 10 30"
  "preview, 10% listed|heavy|preview 20 10 30"
  "preview, 10% listed, tsv|heavy|preview 20 10 30 --format tsv"
  "preview, 10% listed, json|heavy|preview 20 10 30 --format json"
  "levels|quiet|levels"
)

now_ns() { date +%s%N; }
timed() { local s e; s=$(now_ns); "$@" > /dev/null; e=$(now_ns); echo $((e - s)); }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ms() { awk -v a="$1" 'BEGIN {printf "%.1f ms", a / 1e6}'; }

# The outputs must be the same before their times mean anything.
for i in "${!cases[@]}"; do
  IFS='|' read -r _ dir words <<< "${cases[$i]}"
  # shellcheck disable=SC2086
  if ! cmp -s <("$a" -C "$work/$dir" $words) <("$b" -C "$work/$dir" $words); then
    echo "A and B differ on: $words" >&2
    exit 1
  fi
done

cat "$work/quiet/SFUSERS.DAT" "$work/heavy/SFUSERS.DAT" > /dev/null
for r in $(seq "$runs"); do
  echo -ne "round $r of $runs\r"
  for i in "${!cases[@]}"; do
    IFS='|' read -r _ dir words <<< "${cases[$i]}"
    first=$a; second=$b; fa=$work/t_a_$i; fb=$work/t_b_$i
    if [ $((r % 2)) -eq 0 ]; then first=$b; second=$a; fa=$work/t_b_$i; fb=$work/t_a_$i; fi
    # shellcheck disable=SC2086
    timed "$first" -C "$work/$dir" $words >> "$fa"
    # shellcheck disable=SC2086
    timed "$second" -C "$work/$dir" $words >> "$fb"
  done
done
rss() {
  # shellcheck disable=SC2086
  if [ -x /usr/bin/time ]; then /usr/bin/time -f %M "$1" -C "$2" $3 2>&1 > /dev/null | tail -n 1; else echo "?"; fi
}
echo
echo "A: $a"
echo "B: $b"
echo "medians of $runs runs, B against A:"
for i in "${!cases[@]}"; do
  IFS='|' read -r name _ _ <<< "${cases[$i]}"
  ta=$(median < "$work/t_a_$i"); tb=$(median < "$work/t_b_$i")
  printf '  %-28s A %s  B %s  ratio %s\n' "$name:" "$(ms "$ta")" "$(ms "$tb")" \
    "$(awk -v a="$ta" -v b="$tb" 'BEGIN {printf "%.3f", b / a}')"
done
echo "peak RSS, KiB:"
for i in "${!cases[@]}"; do
  IFS='|' read -r name dir words <<< "${cases[$i]}"
  printf '  %-28s A %s  B %s\n' "$name:" "$(rss "$a" "$work/$dir" "$words")" \
    "$(rss "$b" "$work/$dir" "$words")"
done
