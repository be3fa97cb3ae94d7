#!/usr/bin/env bash
# Cross-builds GoogleTest from Debian's sources (package googletest) for
# aarch64 and installs it under PREFIX; never touches anything outside it.
#
# Usage: tools/build-gtest-aarch64.sh PREFIX [gcc|clang]
#   The tests' cross build then finds it with -DCMAKE_PREFIX_PATH=PREFIX.
#   The library is the same for both compilers (libstdc++ of the GNU cross
#   toolchain); the second word only chooses the compiler that builds it.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PREFIX [gcc|clang]" >&2
  exit 2
fi
prefix=$1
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
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" >/dev/null
cmake --install "$build" >/dev/null
echo "GoogleTest for aarch64 installed in $prefix"
