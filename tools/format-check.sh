#!/usr/bin/env bash
# Checks that every C++ source and header of src/ and tests/ is as
# clang-format lays it out (.clang-format); exit 1 naming each one that is
# not. Never changes a file: `tools/format-check.sh --fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-}
if [ -z "$format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
      format=$candidate
      break
    fi
  done
fi
if [ -z "$format" ]; then
  echo "$0: clang-format not found (set CLANG_FORMAT)" >&2
  exit 2
fi

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h')
if [ ${#sources[@]} -eq 0 ]; then
  echo "$0: no sources under src/ and tests/" >&2
  exit 2
fi
if [ "${1:-}" = --fix ]; then
  "$format" -i "${sources[@]}"
  exit 0
fi
unformatted=()
for source in "${sources[@]}"; do
  "$format" --dry-run -Werror "$source" >/dev/null 2>&1 || unformatted+=("$source")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "$0: not as clang-format lays them out: ${unformatted[*]}" >&2
  echo "$0: tools/format-check.sh --fix formats them" >&2
  exit 1
fi
echo "$0: ${#sources[@]} sources under src/ and tests/, all formatted"
