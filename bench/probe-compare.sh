#!/usr/bin/env bash
# Sets vantrel's L1 sweep lines and kernel lines beside a hand-written reference
# of the same loads and stores: alternating rounds on one core, medians, ratios.
# It never decides the figures itself: both programs measure, this only compares.
#
# Usage: bench/probe-compare.sh [-n rounds] [-c core] [-g sweep_gb] [-m sweep_mb]
#                               [-k kernel_gb] [-o dir] [-r report] PROBE [VANTREL]
#        bench/probe-compare.sh [-r report] -a dir  (the table again, from kept outputs)
#   PROBE    the reference probe (a program or script taking -c -r 3 and
#            printing "probe,<test>,<size>,<median>,..." lines)
#   VANTREL  the program to measure (default: build/src/vantrel)
#   -n 5     rounds; each runs the probe, then the sweeps, then the kernels
#   -c N     the core to pin every run to (default: the last online CPU)
#   -g 64    gigabytes per pass of the sweeps (32 or more keeps an L1 line
#            over 50 clock units, so one unit is under 2% of its rate)
#   -m 1     megabytes of the sweeps' block (only its first 16 Kb are
#            compared; a small block spares the slow large-block lines)
#   -k 16    gigabytes per pass of the kernels, whose arrays keep their
#            default size, the probe's 16 MiB
#   -o DIR   keep every run's output in DIR
#   -a DIR   measure nothing: print the table of the outputs kept in DIR
#   -r FILE  the vantrel-report that reads vantrel's outputs (default: the
#            one built beside the default VANTREL, else vantrel-report on PATH)
set -euo pipefail
rounds=5
core=
sweep_gb=64
sweep_mb=1
kernel_gb=16
keep=
kept=
report=
usage="usage: $0 [-n rounds] [-c core] [-g sweep_gb] [-m sweep_mb] [-k kernel_gb] [-o dir] [-r report] PROBE [VANTREL]
       $0 [-r report] -a dir"
while getopts "n:c:g:m:k:o:a:r:" option; do
  case $option in
    n) rounds=$OPTARG ;;
    c) core=$OPTARG ;;
    g) sweep_gb=$OPTARG ;;
    m) sweep_mb=$OPTARG ;;
    k) kernel_gb=$OPTARG ;;
    o) keep=$OPTARG ;;
    a) kept=$OPTARG ;;
    r) report=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# vantrel's outputs are read by vantrel-report, which knows their lines.
if [ -z "$report" ]; then
  report="$(dirname "$0")/../build/src/vantrel-report"
  [ -x "$report" ] || report=$(command -v vantrel-report || true)
fi
[ -n "$report" ] && [ -x "$report" ] || { echo "$0: no vantrel-report found; build it or give -r" >&2; exit 1; }
report=$(cd "$(dirname "$report")" && pwd)/$(basename "$report")

if [ -n "$kept" ]; then
  if [ $# -ne 0 ]; then
    echo "$usage" >&2
    exit 2
  fi
  outputs=$kept
  if [ ! -f "$outputs/settings.txt" ]; then
    echo "$0: no outputs of $0 -o in $outputs" >&2
    exit 1
  fi
else
  if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "$usage" >&2
    exit 2
  fi
  probe=$1
  binary=${2:-"$(dirname "$0")/../build/src/vantrel"}
  for number in "$rounds" "$sweep_gb" "$sweep_mb" "$kernel_gb"; do
    if ! [[ $number =~ ^[1-9][0-9]*$ ]]; then
      echo "$0: $number is not a whole number above 0" >&2
      exit 2
    fi
  done
  [ -x "$probe" ] || { echo "$0: no probe program at $probe" >&2; exit 1; }
  [ -x "$binary" ] || { echo "$0: no program at $binary; build it first" >&2; exit 1; }
  command -v taskset >/dev/null || { echo "$0: taskset not found (Debian: util-linux)" >&2; exit 1; }
  if [ -z "$core" ]; then
    # The online list reads like "0-14" or "0,2-7"; its last number is the last CPU.
    core=$(sed 's/.*[-,]//' /sys/devices/system/cpu/online 2>/dev/null || echo $(($(nproc) - 1)))
  fi

  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    outputs=$keep
    rm -f "$outputs"/probe-*.csv "$outputs"/sweeps-*.txt "$outputs"/kernels-*.txt "$outputs"/round-*.part
  else
    outputs=$(mktemp -d)
    trap 'rm -rf "$outputs"' EXIT
  fi
  {
    echo "vantrel: $binary, sweeps -if -m $sweep_mb -g $sweep_gb, kernels -ep -g $kernel_gb"
    echo "probe:   $probe -c -r 3; $rounds alternating rounds on core $core"
  } > "$outputs/settings.txt"

  # The two programs take turns, so that a slow spell of the machine lands on
  # both and not on one of them.
  for round in $(seq "$rounds"); do
    echo "round $round of $rounds on core $core" >&2
    # A round's outputs get their names once the whole round is in, so that
    # -a on the outputs of an unfinished measurement sees whole rounds only.
    taskset -c "$core" "$probe" -c -r 3 > "$outputs/round-$round-probe.part"
    taskset -c "$core" "$binary" -if -m "$sweep_mb" -g "$sweep_gb" > "$outputs/round-$round-sweeps.part"
    taskset -c "$core" "$binary" -ep -g "$kernel_gb" > "$outputs/round-$round-kernels.part"
    mv "$outputs/round-$round-sweeps.part" "$outputs/sweeps-$round.txt"
    mv "$outputs/round-$round-kernels.part" "$outputs/kernels-$round.txt"
    mv "$outputs/round-$round-probe.part" "$outputs/probe-$round.csv"
  done
fi
rounds=$(find "$outputs" -maxdepth 1 -name 'probe-*.csv' | wc -l)
if [ "$rounds" -eq 0 ]; then
  echo "$0: no whole round in $outputs yet" >&2
  exit 1
fi

cat "$outputs/settings.txt"
echo "whole rounds: $rounds"
echo
# Every line the comparison needs becomes "name<TAB>probe row<TAB>rate", for
# vantrel and for the probe alike; the medians are then taken per name.
# vantrel's lines come from the report's CSV:
# input,benchmark,operation,block_kb,rate_mb_per_s,...
results=$(cd "$outputs" && "$report" --csv sweeps-*.txt kernels-*.txt)
printf '%s\n' "$results" |
awk -F ',' '
  BEGIN { OFS = "\t"
    reference["FIXsweep writing"] = "store4"; reference["FIXsweep reading"] = "load4"
    reference["REALsweep writing"] = "store4"; reference["REALsweep reading"] = "load8"
    type["FIXflow"] = "_i32"; type["REALflow"] = "_f64" }
  FILENAME ~ /probe-[0-9]+\.csv$/ {
    if ($1 == "probe") print "probe", $2 " " $3, $4
    next }
  # "sweeps-1.txt,FIXsweep,writing,1,24441.70,..."
  ($2 " " $3) in reference && $4 + 0 <= 16 {
    name = sprintf("%-9s %s %5d Kb", $2, $3, $4)
    print name, reference[$2 " " $3] " 1KiB", $5 }
  # "kernels-1.txt,REALflow,copy,,16205.91,..."
  ($2 in type) && $3 ~ /^(copy|scale|add|triad)$/ {
    name = sprintf("%-9s %s", $2, toupper(substr($3, 1, 1)) substr($3, 2))
    print name, $3 type[$2] " 3x16MiB", $5 }
' "$outputs"/probe-*.csv - |
awk -F '\t' -v rounds="$rounds" '
  function median(key, n,    a, b, t, sorted) {
    for (a = 1; a <= n; a++) sorted[a] = values[key, a]
    for (a = 2; a <= n; a++) for (b = a; b > 1 && sorted[b - 1] > sorted[b]; b--) {
      t = sorted[b]; sorted[b] = sorted[b - 1]; sorted[b - 1] = t
    }
    low[key] = sorted[1]; high[key] = sorted[n]
    return (n % 2) ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
  }
  # Inf and NaN (a run too short for the clock) are counted, not ranked.
  { key = ($1 == "probe") ? "probe " $2 : $1
    if (!(key in count)) { count[key] = 0; if ($1 != "probe") { order[++names] = $1; row[$1] = $2 } }
    if ($3 ~ /^[0-9.]+$/) values[key, ++count[key]] = $3 + 0 }
  END {
    printf "%-26s %10s %21s   %-18s %8s %17s  %5s  %s\n", "line", "Mb/s", "[min - max]", "probe row", "MiB/s",
      "[min - max]", "ratio", "of maxima"
    for (i = 1; i <= names; i++) {
      name = order[i]; reference = "probe " row[name]
      if (count[name] < rounds || count[reference] < rounds) {
        printf "%-26s %d of %d rounds gave a rate; %d of %d probe rounds gave %s\n", name,
          count[name], rounds, count[reference], rounds, row[name]
        missing++
        continue
      }
      ours = median(name, count[name]); theirs = median(reference, count[reference])
      ratio = ours / theirs
      flag = (ratio < 0.98) ? "  below 0.98" : ""
      if (flag != "") below = below "\n  " name
      printf "%-26s %10.2f [%8.2f - %8.2f]   %-18s %8.0f [%6.0f - %6.0f]  %5.3f  %9.3f%s\n", name, ours,
        low[name], high[name], row[name], theirs, low[reference], high[reference], ratio,
        high[name] / high[reference], flag
    }
    if (names == 0) { print "no result lines found"; exit 1 }
    if (missing) print "\n" missing " lines without a rate in every round (raise -g, or see the probe output)"
    if (below != "") print "\nMedians below 0.98 of the median of their probe row:" below
    else if (missing == names) print "\nNo line had a rate in every round: nothing was compared."
    else if (missing) print "\nEvery median compared is at least 0.98 of the median of its probe row."
    else print "\nEvery median is at least 0.98 of the median of its probe row."
    # A run that shared its core with other work is slow, never fast: when a
    # median falls short but the fastest rounds match, the shortfall is noise.
    print "(ratio of maxima: the fastest round of each, the least disturbed by other work)"
  }'
