#!/usr/bin/env bash
# The demo's sample (gen_users --board) is a board a sysop would recognise:
# every stamp a valid date and time of day or cleared, only the levels a
# board uses, each held by many users but the one sysop; and kelvor-report
# levels reads it so.
#   bash tests/board_sample.sh <path-to-kelvor> <build-dir>
set -uo pipefail
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
require_tools python3
[ -x "$build/gen_users" ] || skip "gen_users is missing"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/gen_users" "$work/SFUSERS.DAT" 50000 1993 --board || fail "gen_users failed"

python3 - "$work/SFUSERS.DAT" <<'EOF' || fail "the sample holds a stamp or level no board has"
import calendar, collections, struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 50000 * 315, len(data)
levels = collections.Counter()
bad = []
for n in range(50000):
    r = data[n * 315:(n + 1) * 315]
    level, = struct.unpack_from("<h", r, 114)
    time, date = struct.unpack_from("<HH", r, 152)
    levels[level] += 1
    if date == 0 and time == 0:
        continue
    year, month, day = 1980 + (date >> 9), (date >> 5) & 15, date & 31
    hour, minute, half_second = time >> 11, (time >> 5) & 63, time & 31
    if not (1985 <= year <= 2026 and 1 <= month <= 12 and
            1 <= day <= calendar.monthrange(year, month)[1] and
            hour < 24 and minute < 60 and half_second < 30):
        bad.append((n + 1, year, month, day, hour, minute, half_second * 2))
if bad:
    print("invalid stamps, first:", bad[:3])
    sys.exit(1)
if set(levels) != {0, 5, 10, 20, 30, 50, 100, 255} or levels[255] != 1:
    print("levels:", sorted(levels.items()))
    sys.exit(1)
few = [l for l, c in levels.items() if l != 255 and c < 20]
if few:
    print("levels held by a few users only:", few)
    sys.exit(1)
EOF

# The report sees the same board: eight levels, the sysop alone at 255.
report=$("$build/kelvor-report" -C "$work" levels --format tsv 2>&1) ||
  fail "kelvor-report levels failed: $report"
got=$(printf '%s\n' "$report" | awk -F'\t' 'NR > 1 { printf "%s ", $1 }')
[ "$got" = "0 5 10 20 30 50 100 255 " ] || fail "levels listed: $got"
printf '%s\n' "$report" | awk -F'\t' '$1 == 255 && $2 != 1 { exit 1 }' ||
  fail "more than one sysop: $report"

finish board_sample
