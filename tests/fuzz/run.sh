#!/usr/bin/env bash
# Runs fuzz_options for a bounded time from a copy of the seed corpus and fails on any finding.
# Never writes into the seed corpus; a finding's input is kept under <build-dir>/fuzz-findings/.
#
# Usage: tests/fuzz/run.sh <build-dir> [seconds]   (default 30 seconds)
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <build-dir> [seconds]" >&2
  exit 2
fi
build=$1
seconds=${2:-30}
case $seconds in
  '' | *[!0-9]* | 0) echo "$0: seconds must be a positive whole number, not '$seconds'" >&2; exit 2 ;;
esac

# The target sits in tests/fuzz/ of a whole-project build, or at the top of
# a build of tests/fuzz on its own.
binary=
for candidate in "$build/tests/fuzz/fuzz_options" "$build/fuzz_options"; do
  if [ -x "$candidate" ]; then
    binary=$candidate
    break
  fi
done
if [ -z "$binary" ]; then
  echo "$0: no fuzz_options in $build (configure with -DVANTREL_FUZZ=ON and CXX=clang++, then build it)" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
findings=$(cd "$build" && pwd)/fuzz-findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$here/corpus" "$work/corpus"

# Words of thousands of digits need inputs well past the 4096 bytes that
# libFuzzer would pick for this corpus. The per-input timeout only catches a
# hang: one reading takes microseconds, even on a loaded machine.
status=0
"$binary" "$work/corpus" \
  -max_total_time="$seconds" \
  -max_len=16384 \
  -timeout=60 \
  -print_final_stats=1 \
  -artifact_prefix="$findings/" || status=$?

if [ "$status" -ne 0 ]; then
  echo "$0: fuzz_options failed (exit status $status); the input is in $findings/" >&2
  echo "$0: reproduce with: $binary $findings/<file>" >&2
  exit 1
fi
echo "$0: no findings in ${seconds} s"
