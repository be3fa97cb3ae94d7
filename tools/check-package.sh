#!/usr/bin/env bash
# Checks a Debian package built by `cpack -G DEB`: it holds exactly what
# `cmake --install` installs (every program and manual page), for the expected
# architecture (its field and its programs), and depends on the C and C++
# runtime libraries.
# Usage: tools/check-package.sh PACKAGE.deb BUILD_DIR ARCHITECTURE
set -euo pipefail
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
(cd "$stage/install" && find . -type f | sort) >"$stage/installed"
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
field() { dpkg-deb -f "$package" "$1"; }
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
[ "$status" -eq 0 ] && echo "$package: $(wc -l <"$stage/packaged") files for $architecture; Depends: $(field Depends)"
exit "$status"
