#!/usr/bin/env bash
# Builds Vantrel and runs its whole test suite. On a Debian machine it first
# installs what the tests need when run as root, or names the one apt-get line
# to run; it never installs anything when everything is there. After the run
# it names each skipped test with its reason.
#
# Usage: tools/test.sh [BUILD_DIR [CMAKE_OPTION...]]   (default BUILD_DIR: build)
#   e.g. CXX=clang++ tools/test.sh build-clang -DVANTREL_WERROR=ON
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift $(($# > 0 ? 1 : 0))

compiler=${CXX:-c++}
case $compiler in
  *clang++*) compiler_package=clang ;;
  *) compiler_package=g++ ;;
esac

# What the build and the tests use, each with the Debian package that has it:
# a command on the PATH, or a file.
requirements=(
  "$compiler:$compiler_package"
  "cmake:cmake"
  "make:make"
  "python3:python3"
  "objdump:binutils"
  "xmllint:libxml2-utils"
  "rsvg-convert:librsvg2-bin"
  "groff:groff-base"
  "man:man-db"
  "script:bsdutils"
  "/usr/include/gtest/gtest.h:libgtest-dev"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:fonts-dejavu-core"
)

missing=()
for requirement in "${requirements[@]}"; do
  thing=${requirement%:*}
  package=${requirement##*:}
  if [[ $thing == /* ]]; then
    [ -e "$thing" ] && continue
  else
    command -v "$thing" >/dev/null 2>&1 && continue
  fi
  [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing what the tests need: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "The tests need these Debian packages; install them, then run this again:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" "$@"
cmake --build "$build" -j "$jobs"
# After the run, each skipped test with its reason (ctest names them
# without), from the JUnit file that keeps every test's output.
results=$(cd "$build" && pwd)/Testing/Temporary/results.xml
rm -f "$results"
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --output-junit "$results" || status=$?
if [ -f "$results" ]; then
  python3 tools/skipped-tests.py "$results" || true
fi
exit "$status"
