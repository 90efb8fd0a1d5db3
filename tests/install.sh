#!/usr/bin/env bash
# The install as a sysop does it, from a Release build of this source tree
# made here in a scratch folder: cmake --install into a prefix, then the
# Debian package. The package must pass lintian with no error and no
# warning, install with dpkg into a scratch root (the machine's own package
# database untouched) with every file where it belongs and as the sources
# have it, its programs stripped and running from there, and remove leaving
# nothing behind. A second packaging checks that the maintainer and the
# version come from the CMake variables.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
src=$(cd "$here/.." && pwd)
require_tools cmake cpack dpkg dpkg-deb dpkg-parsechangelog lintian man gzip readelf

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
release=$scratch/release
# The defaults, whatever the environment of the person running the tests.
unset DEBFULLNAME DEBEMAIL
if ! { cmake -S "$src" -B "$release" -DCMAKE_BUILD_TYPE=Release -DKELVOR_TESTS=OFF &&
  cmake --build "$release" -j "$(nproc)"; } >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log"
  echo "FAIL: the Release build"
  exit 1
fi

# Every manual page under doc/ belongs to a program that is installed.
programs=()
for page in "$src"/doc/*.1; do programs+=("$(basename "$page" .1)"); done

# check_tree ROOT PREFIX: what both kinds of install put under ROOT/PREFIX.
check_tree() {
  local root=$1 prefix=$2 p f
  local doc=$root$prefix/share/doc/kelvor man=$root$prefix/share/man/man1
  for p in "${programs[@]}"; do
    [ -x "$root$prefix/bin/$p" ] || fail "$prefix/bin/$p is missing or not executable"
    if [ -f "$man/$p.1.gz" ]; then
      gzip -dc "$man/$p.1.gz" | cmp -s - "$src/doc/$p.1" || fail "$p.1.gz is not doc/$p.1"
      # Clean whatever the reader's locale: UTF-8, and the C locale of a
      # bare machine or cron, whose output device has only ASCII.
      local warnings loc
      for loc in C C.UTF-8; do
        warnings=$(LC_ALL=$loc MANWIDTH=80 man --warnings -l "$man/$p.1.gz" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$p.1.gz renders with warnings in $loc: $warnings"
      done
      MANWIDTH=80 man -l "$man/$p.1.gz" 2>/dev/null | grep -Eq "^ +$p +- " ||
        fail "$p.1.gz does not render its NAME line"
    else
      fail "$prefix/share/man/man1/$p.1.gz is missing"
    fi
    [ -e "$man/$p.1" ] && fail "$p.1 is installed uncompressed too"
  done
  cmp -s "$doc/KELVOR.DOC" "$src/doc/KELVOR.DOC" || fail "KELVOR.DOC is missing or differs"
  cmp -s "$doc/copyright" "$src/packaging/copyright" || fail "copyright is missing or differs"
  for f in kelvor.service kelvor.timer; do
    cmp -s "$doc/examples/$f" "$src/doc/examples/$f" || fail "examples/$f is missing or differs"
  done
}

echo "== cmake --install into a prefix =="
prefix_root=$scratch/prefix
cmake --install "$release" --prefix "$prefix_root/usr/local" >/dev/null
check_tree "$prefix_root" /usr/local
for f in share/doc/kelvor/changelog.Debian.gz share/lintian; do
  [ -e "$prefix_root/usr/local/$f" ] && fail "a plain install holds the Debian package's $f"
done

echo "== the Debian package =="
(cd "$scratch" && cpack -G DEB --config "$release/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null 2>&1) ||
  { echo "FAIL: cpack"; exit 1; }
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -c "$deb"

# Errors and warnings fail; the info tags are shown. An override that no
# longer matches a tag is reported as unused: it must go.
lint=$(lintian --display-info --show-overrides "$deb" 2>&1 | grep -v '^running with root privileges')
echo "lintian:"
echo "$lint"
grep -q '^[EW]: ' <<<"$lint" && fail "lintian reports an error or a warning"
grep -q 'unused-override\|mismatched-override' <<<"$lint" && fail "a lintian override matches nothing"
# Built with Debian's hardening flags: not even an informational tag.
grep -q 'hardening-' <<<"$lint" && fail "lintian reports a hardening tag"

version=$(dpkg-deb -f "$deb" Version)
maintainer=$(dpkg-deb -f "$deb" Maintainer)

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
: >"$root/var/lib/dpkg/status"
# dpkg as the sysop runs it, in a root of its own. The libraries the package
# depends on are the machine's, not the scratch root's: hence --force-depends.
# A developer who is not root can install into a scratch root all the same.
as_user=()
[ "$(id -u)" -eq 0 ] || as_user=(--force-not-root)
dpkg_root() {
  dpkg --root="$root" --log="$root/var/log/dpkg.log" "${as_user[@]}" "$@" >>"$scratch/dpkg.log" 2>&1
}
dpkg_root --force-depends -i "$deb" || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
[ "$(dpkg --root="$root" -s kelvor 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] ||
  fail "dpkg does not record kelvor as installed"

check_tree "$root" /usr
doc=$root/usr/share/doc/kelvor
head -1 "$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in Debian's machine-readable format"
if gzip -dc "$doc/changelog.Debian.gz" >"$scratch/changelog" 2>/dev/null; then
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "changelog.Debian's version is not the package's ($version)"
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Maintainer)" = "$maintainer" ] ||
    fail "changelog.Debian's maintainer is not the package's ($maintainer)"
else
  fail "changelog.Debian.gz is missing or not gzip"
fi
[ -f "$root/usr/share/lintian/overrides/kelvor" ] || fail "the lintian overrides are not installed"

for p in "${programs[@]}"; do
  bin=$root/usr/bin/$p
  [ -f "$bin" ] || continue
  readelf -S --wide "$bin" | grep -Eq ' \.(symtab|debug_[a-z]+) ' && fail "$p is not stripped"
  (cd "$scratch" && TERM=dumb "$bin" --help </dev/null >"$scratch/help" 2>&1)
  rc=$?
  [ "$rc" = 0 ] || fail "$p --help from the package ended with status $rc, expected 0"
  [ -s "$scratch/help" ] || fail "$p --help from the package printed nothing"
  # kelvor's help names the package's manual and KELVOR.DOC, where they are.
  if [ "$p" = kelvor ]; then
    for named in "$root/usr/share/man/man1/kelvor.1.gz" "$root/usr/share/doc/kelvor/KELVOR.DOC"; do
      [ -f "$named" ] && grep -qF "$named" "$scratch/help" ||
        fail "kelvor --help from the package does not name $named"
    done
  fi
done

# Nothing but what dpkg lists, and dpkg lists nothing that is not there.
listed=$(dpkg --root="$root" -L kelvor | grep -vx '/\.' | sort)
found=$(cd "$root" && find usr -mindepth 0 | sed 's|^|/|' | sort)
[ "$listed" = "$found" ] || fail "dpkg -L and the files differ: $(diff <(echo "$listed") <(echo "$found"))"

dpkg_root --purge kelvor || { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
left=$(cd "$root" && find usr -mindepth 1 2>/dev/null)
[ -z "$left" ] || fail "files left after dpkg --purge: $left"

echo "== the maintainer and the version from CMake =="
cmake -S "$src" -B "$release" -DKELVOR_PACKAGE_MAINTAINER="Ann Sysop <ann@bbs.example.net>" \
  -DKELVOR_PACKAGE_VERSION=9.8 -DKELVOR_PACKAGE_REVISION=7 >/dev/null &&
  cmake --build "$release" >/dev/null &&
  (cd "$scratch" && cpack -G DEB --config "$release/CPackConfig.cmake" -B "$scratch/pkg2" >/dev/null 2>&1) ||
  fail "packaging with a maintainer and a version set"
deb2=$(ls "$scratch"/pkg2/*.deb 2>/dev/null)
if [ -n "$deb2" ]; then
  [ "$(dpkg-deb -f "$deb2" Version)" = 9.8-7 ] || fail "KELVOR_PACKAGE_VERSION/REVISION not used"
  [ "$(dpkg-deb -f "$deb2" Maintainer)" = "Ann Sysop <ann@bbs.example.net>" ] ||
    fail "KELVOR_PACKAGE_MAINTAINER not used"
  dpkg-deb --fsys-tarfile "$deb2" | tar -xO ./usr/share/doc/kelvor/changelog.Debian.gz |
    gzip -dc | head -1 | grep -qx 'kelvor (9.8-7) unstable; urgency=medium' ||
    fail "changelog.Debian does not follow KELVOR_PACKAGE_VERSION"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install: ok"
