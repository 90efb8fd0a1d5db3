#!/bin/bash
# Whether kelvor-report's tricks still pay: each against a plain version.
#   bash bench/report_tricks.sh [build-dir] [runs]
# For each patch in bench/plain/ (a trick taken out), builds this tree with
# the patch applied in a scratch folder and times it against the Release
# build given (report_side_by_side.sh: A is the build given, B the plain
# version; a ratio above 1.00 is what the trick saves). A patch that no
# longer applies means the trick's code moved: mend the patch.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-41}
[ -x "$build/kelvor-report" ] || { echo "missing $build/kelvor-report: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for patch in "$here"/plain/report_*.patch; do
  name=$(basename "$patch" .patch)
  tree=$work/$name
  mkdir "$tree"
  cp -r "$root/CMakeLists.txt" "$root/src" "$root/tools" "$root/doc" "$root/packaging" "$tree"
  patch -s -d "$tree" -p1 < "$patch"
  echo "building $name..."
  cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DKELVOR_TESTS=OFF > /dev/null
  cmake --build "$tree/build" -j8 --target kelvor-report > /dev/null
  echo "== $name (B) against the build given (A)"
  bash "$here/report_side_by_side.sh" "$build" "$tree/build" "$runs" | sed -n '/^medians/,$p'
done
