#!/usr/bin/env bash
# Checks a Debian package built by `cpack -G DEB`: it holds exactly what
# `cmake --install` installs (every program, and every manual page compressed)
# and the copyright and changelog Debian asks for, for the expected
# architecture (its field and its programs); it depends on the C and C++
# runtime libraries, its changelog names its version, and lintian finds
# neither an error nor a warning in it.
# Usage: tools/check-package.sh PACKAGE.deb BUILD_DIR ARCHITECTURE
set -euo pipefail
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is missing: install lintian" >&2
  exit 1
fi
if [ $# -ne 3 ]; then
  echo "usage: $0 PACKAGE.deb BUILD_DIR ARCHITECTURE" >&2
  exit 2
fi
package=$1
build=$2
architecture=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage/install" cmake --install "$build" --prefix /usr >/dev/null
# The package holds the manual pages compressed, and its copyright and
# changelog beside them.
{
  (cd "$stage/install" && find . -type f) | sed 's,^\(\./usr/share/man/man[1-9]/.*\.[1-9]\)$,\1.gz,'
  echo ./usr/share/doc/vantrel/copyright
  echo ./usr/share/doc/vantrel/changelog.gz
} | sort >"$stage/installed"
dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $6 }' | sort >"$stage/packaged"
if ! diff -u "$stage/installed" "$stage/packaged"; then
  echo "$package does not hold what the build installs (- installed, + packaged)" >&2
  exit 1
fi

status=0
# Every program in it is built for that architecture: a cross build's
# package must not hold programs of the machine that built it.
case $architecture in
  amd64) elf_machine=62 ;;
  arm64) elf_machine=183 ;;
  riscv64) elf_machine=243 ;;
  ppc64el) elf_machine=21 ;;
  s390x) elf_machine=22 ;;
  *) elf_machine="" ;;
esac
dpkg-deb -x "$package" "$stage/unpacked"
for program in "$stage/unpacked/usr/bin/"*; do
  # e_machine, two bytes in the byte order the header's sixth byte gives
  # (1 little-endian, 2 big-endian: s390x).
  read -r order low high <<<"$(od -An -tu1 -j5 -N1 "$program") $(od -An -tu1 -j18 -N2 "$program")"
  if [ "$order" = 2 ]; then
    machine=$((low * 256 + high))
  else
    machine=$((high * 256 + low))
  fi
  if [ -n "$elf_machine" ] && [ "$machine" != "$elf_machine" ]; then
    echo "$package: ${program#"$stage/unpacked"} is for ELF machine $machine, not $architecture" >&2
    status=1
  fi
done
for page in "$stage/install/usr/share/man/man"*/*; do
  packaged_page=$stage/unpacked${page#"$stage/install"}.gz
  if ! gzip -dc "$packaged_page" | cmp -s - "$page"; then
    echo "$package: ${packaged_page#"$stage/unpacked"} is not the manual page the build installs" >&2
    status=1
  fi
done
field() { dpkg-deb -f "$package" "$1"; }
changelog_version=$(gzip -dc "$stage/unpacked/usr/share/doc/vantrel/changelog.gz" | sed -n '1s/^vantrel (\([^)]*\)).*/\1/p')
if [ "$changelog_version" != "$(field Version)" ]; then
  echo "$package is version $(field Version), but its changelog's first entry is '$changelog_version'" >&2
  status=1
fi
if [ "$(field Architecture)" != "$architecture" ]; then
  echo "$package is for $(field Architecture), not $architecture" >&2
  status=1
fi
for library in libc6 libstdc++6; do
  if ! field Depends | grep -q "\\b$library\\b"; then
    echo "$package does not depend on $library: $(field Depends)" >&2
    status=1
  fi
done
# Debian's own checks: any error or warning fails. The informational tags
# are shown too; those that remain are explained in doc/building.md.
if ! lintian --fail-on error,warning --display-info --pedantic "$package"; then
  echo "lintian finds errors or warnings in $package" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "$package: $(wc -l <"$stage/packaged") files for $architecture; Depends: $(field Depends)"
exit "$status"
