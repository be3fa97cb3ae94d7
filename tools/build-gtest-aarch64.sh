#!/usr/bin/env bash
# Cross-builds GoogleTest from Debian's sources (package googletest) for
# aarch64 and installs it under PREFIX; never touches anything outside it.
#
# Usage: tools/build-gtest-aarch64.sh [PREFIX [gcc|clang]]
#   PREFIX defaults to ~/.local/aarch64-linux-gnu, where the toolchain files
#   cmake/aarch64-linux-gnu-*.cmake look for it; for another prefix, give the
#   cross build -DVANTREL_AARCH64_PREFIX=PREFIX. The library is the same for
#   both compilers (libstdc++ of the GNU cross toolchain); the second word only
#   chooses the compiler that builds it. JOBS sets the parallel jobs (2).
set -euo pipefail

if [ $# -gt 2 ]; then
  echo "usage: $0 [PREFIX [gcc|clang]]" >&2
  exit 2
fi
prefix=${1:-$HOME/.local/aarch64-linux-gnu}
compiler=${2:-gcc}
source=${GTEST_SOURCE:-/usr/src/googletest}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/aarch64-linux-gnu-$compiler.cmake
if [ ! -f "$source/CMakeLists.txt" ]; then
  echo "$0: no GoogleTest sources in $source: apt-get install googletest" >&2
  exit 1
fi
if [ ! -f "$toolchain" ]; then
  echo "$0: no toolchain file $toolchain (compiler gcc or clang)" >&2
  exit 2
fi

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >"$build/configure.log" ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "${JOBS:-2}" >"$build/build.log" || { cat "$build/build.log" >&2; exit 1; }
cmake --install "$build" >/dev/null
echo "GoogleTest for aarch64 installed in $prefix"
