#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source in src/; exit 1 on any warning.
# Never changes a file (no fixes applied) and never looks at tests/.
#
# Usage: tools/lint.sh <build-dir>
#   <build-dir> was configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON, best
#   with CXX=clang++ so that clang-tidy sees the flags the compiler saw.
#   Sources not yet in the build (a new file) get flags guessed from their
#   neighbours. CLANG_TIDY may name the clang-tidy binary.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
build=$1
if [ ! -f "$build/compile_commands.json" ]; then
  echo "$0: no $build/compile_commands.json; configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
  exit 2
fi
build=$(cd "$build" && pwd)

tidy=${CLANG_TIDY:-}
if [ -z "$tidy" ]; then
  for candidate in clang-tidy-14 clang-tidy; do
    if command -v "$candidate" >/dev/null 2>&1; then
      tidy=$candidate
      break
    fi
  done
fi
if [ -z "$tidy" ]; then
  echo "$0: clang-tidy not found (set CLANG_TIDY)" >&2
  exit 2
fi

cd "$(dirname "$0")/.."
mapfile -t sources < <(find src -name '*.cpp' | sort)
if [ ${#sources[@]} -eq 0 ]; then
  echo "$0: no sources under src/" >&2
  exit 2
fi

# One process per file: clang-tidy 14's analyzer carries state from one
# file to the next within a process and then reports va_list uses that are
# not there (valist.Uninitialized on the second file only). Each file's
# report goes to its own log so that parallel runs do not interleave.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export tidy build logs
status=0
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$(nproc)" bash -c \
    '"$tidy" -p "$build" --quiet --warnings-as-errors="*" "$1" >"$logs/${1//\//_}.log" 2>&1' tidy || status=$?

# Any diagnostic counts, also one clang-tidy did not turn into a failure.
found=0
for source in "${sources[@]}"; do
  log=$logs/${source//\//_}.log
  if grep -qE '(warning|error):' "$log"; then
    grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log"
    found=1
  fi
done
if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
  echo "$0: clang-tidy found problems in the sources under src/" >&2
  exit 1
fi
echo "$0: ${#sources[@]} sources under src/, no warnings"
