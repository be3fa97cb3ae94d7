#!/usr/bin/env bash
# Cross-builds GoogleTest from Debian's sources (package googletest) for one
# target and installs it under PREFIX; never touches anything outside it.
#
# Usage: tools/build-gtest-cross.sh TRIPLE [PREFIX [gcc|clang]]
#   TRIPLE is a target with toolchain files cmake/TRIPLE-gcc.cmake and
#   cmake/TRIPLE-clang.cmake (aarch64-linux-gnu, riscv64-linux-gnu,
#   powerpc64le-linux-gnu, s390x-linux-gnu). PREFIX defaults to
#   ~/.local/TRIPLE, where the toolchain files look for it; for another
#   prefix, give the cross build -DVANTREL_<PROCESSOR>_PREFIX=PREFIX (e.g.
#   VANTREL_RISCV64_PREFIX). The library is the same for both compilers
#   (libstdc++ of the GNU cross toolchain); the third word only chooses the
#   compiler that builds it. JOBS sets the parallel jobs (2).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: $0 TRIPLE [PREFIX [gcc|clang]]" >&2
  exit 2
fi
triple=$1
prefix=${2:-$HOME/.local/$triple}
compiler=${3:-gcc}
source=${GTEST_SOURCE:-/usr/src/googletest}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/$triple-$compiler.cmake
if [ ! -f "$source/CMakeLists.txt" ]; then
  echo "$0: no GoogleTest sources in $source: apt-get install googletest" >&2
  exit 1
fi
if [ ! -f "$toolchain" ]; then
  targets=$(cd "$here/cmake" && ls ./*-gcc.cmake | sed 's|^\./||; s|-gcc\.cmake$||' | tr '\n' ' ')
  echo "$0: no toolchain file $toolchain (targets: ${targets% }; compiler gcc or clang)" >&2
  exit 2
fi

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >"$build/configure.log" ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "${JOBS:-2}" >"$build/build.log" || { cat "$build/build.log" >&2; exit 1; }
cmake --install "$build" >/dev/null
echo "GoogleTest for $triple installed in $prefix"
