#!/usr/bin/env bash
# Installs into a scratch prefix and checks that the program, its manual page
# and its own manual land where they belong and that the page renders
# without warnings; then builds the Debian package and checks its contents.
set -euo pipefail
kelvor=$1
build=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in usr/bin/kelvor usr/share/man/man1/kelvor.1 usr/share/doc/kelvor/KELVOR.DOC; do
  [ -f "$scratch/$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ -x "$scratch/usr/bin/kelvor" ] || { echo "kelvor is not executable"; exit 1; }
cmp "$kelvor" "$scratch/usr/bin/kelvor" >/dev/null 2>&1 ||
  echo "note: installed binary differs from the build's (stripped or relinked)"

if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$scratch/usr/share/man/man1/kelvor.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man page warnings:"; echo "$warnings"; exit 1; }
  MANWIDTH=80 man -l "$scratch/usr/share/man/man1/kelvor.1" 2>/dev/null | grep -q "EXIT STATUS" ||
    { echo "man page does not render"; exit 1; }
else
  echo "skipped man rendering: man is missing"
fi

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null)
  deb=$(ls "$scratch"/pkg/*.deb)
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/kelvor ./usr/share/man/man1/kelvor.1 ./usr/share/doc/kelvor/KELVOR.DOC; do
    grep -q " $f\$" <<<"$contents" || { echo "package lacks $f"; echo "$contents"; exit 1; }
  done
else
  echo "skipped the Debian package: cpack or dpkg-deb is missing"
fi
echo "install: ok"
