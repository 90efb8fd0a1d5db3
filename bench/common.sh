# shellcheck shell=bash
# Helpers the bench scripts share; sourced, not run.
# shellcheck disable=SC2034  # labels and turns are for the scripts

now_ns() { date +%s%N; }
# Prints the nanoseconds the command took; its output goes to /dev/null, as
# cat's does.
timed() { local s e; s=$(now_ns); "$@" > /dev/null; e=$(now_ns); echo $((e - s)); }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
ms() { awk -v a="$1" 'BEGIN {printf "%.1f ms", a / 1e6}'; }

# grouped N: N with a comma between each three digits (1,000,000), whatever
# the locale.
grouped() { sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<< "$1"; }

# parse_args DEFAULT_BUILD ARGS...: sets build, runs and old (the build
# given with --against, "" without one), and the sizes of the generated
# files: users (1,000,000) and small_users (a tenth of it), with their
# texts users_text and small_text. KELVOR_BENCH_USERS sets users and
# KELVOR_BENCH_RUNS the runs whatever the command line says, so that CI can
# run the README's bench line as written, once on a small file, to see that
# it works: the times of such a run say nothing.
parse_args() {
  local default=$1 positional=()
  shift
  old=
  while [ $# -gt 0 ]; do
    case $1 in
      --against)
        [ $# -ge 2 ] || { echo "--against needs a build dir" >&2; exit 1; }
        old=$2
        shift 2
        ;;
      --against=*) old=${1#--against=}; shift ;;
      *) positional+=("$1"); shift ;;
    esac
  done
  [ ${#positional[@]} -le 2 ] || { echo "usage: $0 [build-dir] [runs] [--against old-build-dir]" >&2; exit 1; }
  build=$(realpath "${positional[0]:-$default}")
  runs=${KELVOR_BENCH_RUNS:-${positional[1]:-7}}
  [ "$runs" -ge 1 ] 2>/dev/null || { echo "runs must be a number of at least 1" >&2; exit 1; }
  users=${KELVOR_BENCH_USERS:-1000000}
  [ "$users" -ge 10 ] 2>/dev/null || { echo "KELVOR_BENCH_USERS must be a number of at least 10" >&2; exit 1; }
  small_users=$((users / 10))
  users_text=$(grouped "$users")
  small_text=$(grouped "$small_users")
  if [ -n "$old" ]; then
    old=$(realpath "$old")
    [ "$old" != "$build" ] || { echo "--against names the build itself" >&2; exit 1; }
  fi
}

# The binaries timed: the build's ("new") and, with --against, the old
# build's. Index 0 is always the new one.
labels=(new old)
# set_turns ROUND: sets turns to the order the binaries run in that round.
# The one that goes first changes from round to round, so that neither
# always runs on the caches and the clock speed the other left behind.
set_turns() {
  if [ -z "$old" ]; then
    turns=(0)
  elif [ $(($1 % 2)) -eq 1 ]; then
    turns=(0 1)
  else
    turns=(1 0)
  fi
}

# The output checks give both binaries one frozen clock, the moment the
# bench started, so that the dates and times they print, log and stamp can
# be compared; without libfaketime they run on the real clock.
libfaketime=
for lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib*/faketime/libfaketime.so.1; do
  [ -f "$lib" ] && { libfaketime=$lib; break; }
done
unset lib
clock_at=$(date '+%Y-%m-%d %H:%M:%S')
clock_note() {
  if [ -n "$libfaketime" ]; then
    echo "clock fixed at $clock_at"
  else
    echo "real clock: libfaketime is not installed, so a second that turns between the runs shows as a difference"
  fi
}
# fixed_clock COMMAND...: COMMAND on the frozen clock.
fixed_clock() {
  if [ -n "$libfaketime" ]; then
    env LD_PRELOAD="$libfaketime" FAKETIME="$clock_at" DONT_FAKE_MONOTONIC=1 "$@"
  else
    "$@"
  fi
}
# captured DIR COMMAND...: COMMAND on the frozen clock, its stdout, stderr
# and exit status kept in DIR.
captured() {
  local dir=$1 status=0
  shift
  mkdir -p "$dir"
  fixed_clock "$@" > "$dir/stdout" 2> "$dir/stderr" < /dev/null || status=$?
  echo "$status" > "$dir/status"
}

# compare_outputs TOP ITEM...: compares TOP/new/F with TOP/old/F for each
# ITEM "F:what it is" (":what it is:SIZE" for a file of SIZE-byte records).
# Prints nothing when all are the same; else, for each that is not, where
# the two first part, and counts it in `differences`.
differences=0
compare_outputs() {
  local top=$1 item f what size at byte line side record from
  shift
  for item in "$@"; do
    IFS=: read -r f what size <<< "$item"
    if [ ! -e "$top/new/$f" ] && [ ! -e "$top/old/$f" ]; then continue; fi
    if [ ! -e "$top/new/$f" ] || [ ! -e "$top/old/$f" ]; then
      differences=$((differences + 1))
      [ -e "$top/new/$f" ] && side=new || side=old
      echo "    $what: only the $side one made it"
      continue
    fi
    cmp -s "$top/new/$f" "$top/old/$f" && continue
    differences=$((differences + 1))
    at=$(cd "$top" && cmp "new/$f" "old/$f" 2>&1 || true)
    byte=$(grep -o 'byte [0-9]*' <<< "$at" | grep -o '[0-9]*' || true)
    case $at in
      # One is the other's beginning: cmp names the last byte both have.
      *"EOF on new/"* | *"EOF on old/"*)
        side=${at#*EOF on }
        side=${side%%/*}
        byte=$((${byte:-0} + 1))
        echo "    $what differs: the $side one ends before byte $byte"
        ;;
      *) echo "    $what differs from byte $byte on" ;;
    esac
    if [ -n "$size" ]; then
      record=$(((byte - 1) / size)) from=$((((byte - 1) % size) / 16 * 16))
      echo "      user #$((record + 1)), byte $(((byte - 1) % size)) of its record; its bytes $from on:"
      for side in new old; do
        printf '      %s:%s\n' "$side" "$(od -An -v -tx1 -j $((record * size + from)) -N 16 "$top/$side/$f")"
      done
    else
      # The line of the first byte that differs (or that only one has).
      line=$(head -c $((byte - 1)) "$top/new/$f" | wc -l | awk '{print $1 + 1}')
      for side in new old; do
        printf '      %s line %s: %s\n' "$side" "$line" "$(sed -n "${line}p" "$top/$side/$f" | cat -v | cut -c1-160)"
      done
    fi
  done
}
