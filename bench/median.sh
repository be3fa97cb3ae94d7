#!/usr/bin/env bash
# Runs vantrel several times pinned to one core and prints, for every result
# line, the median rate with the lowest and highest in brackets.
# Usage: bench/median.sh [-n runs] [-c core] [-b binary] [-r report] -- vantrel options
#   e.g. bench/median.sh -n 5 -c 3 -- -i -m 1 -g 64
#   -r FILE  the vantrel-report that reads the outputs (default: the one
#            built beside the default binary, else vantrel-report on PATH)
set -euo pipefail
runs=5
core=2
binary="$(dirname "$0")/../build/src/vantrel"
report=
while getopts "n:c:b:r:" option; do
  case $option in
    n) runs=$OPTARG ;;
    c) core=$OPTARG ;;
    b) binary=$OPTARG ;;
    r) report=$OPTARG ;;
    *) echo "usage: $0 [-n runs] [-c core] [-b binary] [-r report] -- vantrel options" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -x "$binary" ] || { echo "$0: no program at $binary; build it first" >&2; exit 1; }
if [ -z "$report" ]; then
  report="$(dirname "$0")/../build/src/vantrel-report"
  [ -x "$report" ] || report=$(command -v vantrel-report || true)
fi
[ -n "$report" ] && [ -x "$report" ] || { echo "$0: no vantrel-report found; build it or give -r" >&2; exit 1; }

outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
for run in $(seq "$runs"); do
  taskset -c "$core" "$binary" "$@" > "$outputs/$run.txt"
done

# vantrel-report reads the outputs: one CSV row per result line,
# input,benchmark,operation,block_kb,rate_mb_per_s,... Inf and NaN rates are
# kept as text and counted apart from the numbers.
"$report" --csv "$outputs"/*.txt |
awk -F ',' '
  NR > 1 {
    label = sprintf("%-9s %-7s %8s", $2, $3, $4 == "" ? "" : $4 " Kb")
    rate = $5
    if (!(label in count)) order[++labels] = label
    if (rate ~ /^[0-9.]+$/) values[label, ++count[label]] = rate + 0
    else { count[label] += 0; other[label] = other[label] " " rate }
  }
  END {
    for (i = 1; i <= labels; i++) {
      label = order[i]; n = count[label]
      for (a = 1; a <= n; a++) sorted[a] = values[label, a]
      for (a = 2; a <= n; a++) for (b = a; b > 1 && sorted[b - 1] > sorted[b]; b--) {
        t = sorted[b]; sorted[b] = sorted[b - 1]; sorted[b - 1] = t
      }
      if (n == 0) { printf "%s %s\n", label, other[label]; continue }
      median = (n % 2) ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
      printf "%s  %.2f Mb/s  [%.2f - %.2f]%s\n", label, median, sorted[1], sorted[n], other[label]
    }
  }'
