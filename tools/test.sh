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

# What the build and the tests use, with the Debian package of each.
source tools/requirements.sh
read -r -a missing <<<"$(missing_packages "${test_requirements[@]}")"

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
