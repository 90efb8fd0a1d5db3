#!/bin/bash
# Speed and memory of kelvor-report, measured side by side in one go.
#   bash bench/report_bench.sh [build-dir] [runs]
# On a generated 1,000,000-user file, "preview 20 10 30" (0.1% and 10% of
# the users listed) and "levels", each in the default table form, against
# cat FILE > /dev/null: medians of the runs, taken in turns. Then the peak
# RSS of both verbs for 100,000 and 1,000,000 users, which must not grow
# with the file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
runs=${2:-7}
[ "$runs" -ge 1 ] 2>/dev/null || { echo "runs must be a number of at least 1" >&2; exit 1; }
report=$build/kelvor-report
gen=$build/gen_users
for f in "$report" "$gen"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for d in quiet heavy small; do
  mkdir "$work/$d"
  { printf '\x01\x00\x01\x00\x01\x00%s' 'KELVOR.LOG'; head -c 40 /dev/zero; } > "$work/$d/KELVOR.DAT"
done
echo "generating user files..."
"$gen" "$work/quiet/SFUSERS.DAT" 1000000 1 --level=20 --fraction=0.001
"$gen" "$work/heavy/SFUSERS.DAT" 1000000 2 --level=20 --fraction=0.1
"$gen" "$work/small/SFUSERS.DAT" 100000 3 --level=20 --fraction=0.001

now_ns() { date +%s%N; }
# Prints the nanoseconds the command took; its output goes to /dev/null, as
# cat's does.
timed() { local s e; s=$(now_ns); "$@" > /dev/null; e=$(now_ns); echo $((e - s)); }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
ms() { awk -v a="$1" 'BEGIN {printf "%.1f ms", a / 1e6}'; }

: > "$work/t_cat"; : > "$work/t_quiet"; : > "$work/t_heavy"; : > "$work/t_levels"
# One untimed pass, so that every timed one reads the files from the cache.
cat "$work/quiet/SFUSERS.DAT" "$work/heavy/SFUSERS.DAT" > /dev/null
for i in $(seq "$runs"); do
  echo "round $i of $runs"
  timed cat "$work/quiet/SFUSERS.DAT" >> "$work/t_cat"
  timed "$report" -C "$work/quiet" preview 20 10 30 >> "$work/t_quiet"
  timed "$report" -C "$work/heavy" preview 20 10 30 >> "$work/t_heavy"
  timed "$report" -C "$work/quiet" levels >> "$work/t_levels"
done

rss() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$report" -C "$1" "${@:2}" 2>&1 > /dev/null | tail -n 1
  else
    echo "?"
  fi
}

c=$(median < "$work/t_cat")
q=$(median < "$work/t_quiet"); h=$(median < "$work/t_heavy"); l=$(median < "$work/t_levels")
rows=$("$report" -C "$work/heavy" preview 20 10 30 --format tsv | tail -n +2 | wc -l)
echo
echo "kelvor-report, 1,000,000 users, against cat $(ms "$c"):"
echo "  preview, 0.1% listed: $(ms "$q"): ratio $(ratio "$q" "$c") (limit 1.3)"
echo "  preview, $rows listed: $(ms "$h"): ratio $(ratio "$h" "$c") (limit 1.3)"
echo "  levels: $(ms "$l"): ratio $(ratio "$l" "$c") (limit 1.3)"
echo "kelvor-report peak RSS (flat in the file's size):"
echo "  preview: 100,000 users $(rss "$work/small" preview 20 10 30) KiB, 1,000,000 users $(rss "$work/heavy" preview 20 10 30) KiB"
echo "  levels: 100,000 users $(rss "$work/small" levels) KiB, 1,000,000 users $(rss "$work/heavy" levels) KiB"
