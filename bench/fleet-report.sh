#!/usr/bin/env bash
# Times vantrel-report --fleet over generated fleets of 1, 100 and 1000 hosts
# (copies of one saved run, by bench/fleet-runs.py) and prints each run's
# wall time and peak memory, as /usr/bin/time -v measures them.
#
# Usage: bench/fleet-report.sh VANTREL_REPORT BASE.txt [HOSTS...]
#   e.g. bench/fleet-report.sh build/src/vantrel-report runs/box-1.txt 1 100 1000
set -euo pipefail
report=$1
base=$2
shift 2
[ $# -gt 0 ] || set -- 1 100 1000
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 1; }
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

printf '%8s  %-14s  %10s  %14s\n' hosts view seconds "peak memory kB"
for hosts in "$@"; do
  "$here/fleet-runs.py" --slow 3:65:256:0.7 "$base" "$work/$hosts" "$hosts"
  for view in table csv json svg; do
    case $view in
      table) options=(--fleet) ;;
      csv) options=(--fleet --csv) ;;
      json) options=(--fleet --json) ;;
      svg) options=(--fleet --svg "$work/chart.svg") ;;
    esac
    /usr/bin/time -v -o "$work/time" "$report" "${options[@]}" "$work/$hosts"/*.txt >/dev/null
    seconds=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
    memory=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time")
    printf '%8s  %-14s  %10s  %14s\n' "$hosts" "$view" "$seconds" "$memory"
  done
done
