#!/usr/bin/env bash
# Sets vantrel-latency beside a hand-written chase of the same order
# (bench/chase.c, built here): for each page mode and block size, runs of
# the two alternate on one core, one block each (--block-kb), so that both
# sides see the same state of the machine; medians of the runs, their ratio.
# It never decides the figures itself: both programs measure, this only
# compares.
#
# Usage: bench/latency-compare.sh [-n runs] [-c core] [-k first_kb] [-m max_mb]
#                                 [-l loads] [-r rounds] [-s seed] [-o dir] [MODE...]
#   MODE     base, page-ordered, huge (default: all three)
#   -n 5     runs of each program per block, alternated, the first program
#            changing from one run to the next
#   -c N     the core to pin every run to (default: the last online CPU)
#   -k 1     the first block in Kb, a power of two
#   -m 128   the largest block in Mb (four times this machine's L3 reaches
#            main memory)
#   -l N     loads per timed round, the same for both (default 1048576)
#   -r 5     timed rounds per block in each run; each program prints the
#            median of its rounds
#   -s 1     the seed of the order, the same for both
#   -o DIR   keep every run's output in DIR
#   -a DIR   measure nothing: print the table of the outputs kept in DIR
#   LATENCY  the program, from the environment (default: build/src/vantrel-latency)
set -euo pipefail
runs=5
core=
first_kb=1
max_mb=128
loads=1048576
rounds=5
seed=1
keep=
kept=
usage="usage: $0 [-n runs] [-c core] [-k first_kb] [-m max_mb] [-l loads] [-r rounds] [-s seed] [-o dir] [MODE...]"
while getopts "n:c:k:m:l:r:s:o:a:" option; do
  case $option in
    n) runs=$OPTARG ;;
    c) core=$OPTARG ;;
    k) first_kb=$OPTARG ;;
    m) max_mb=$OPTARG ;;
    l) loads=$OPTARG ;;
    r) rounds=$OPTARG ;;
    s) seed=$OPTARG ;;
    o) keep=$OPTARG ;;
    a) kept=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(base page-ordered huge)
for mode in "${modes[@]}"; do
  case $mode in
    base | page-ordered | huge) ;;
    *) echo "$0: no page mode '$mode' (base, page-ordered, huge)" >&2; exit 2 ;;
  esac
done

if [ -n "$kept" ]; then
  out=$kept
  [ -s "$out/latency.txt" ] && [ -s "$out/chase.txt" ] || { echo "$0: no kept outputs in $out" >&2; exit 1; }
  runs=$(awk '$1 == "LATENCY" { n[$2 $3]++ } END { for (k in n) if (n[k] > most) most = n[k]; print most + 0 }' \
    "$out/latency.txt")
  core=$(cat "$out/core" 2>/dev/null || echo "?")
else
  here=$(cd "$(dirname "$0")" && pwd)
  latency=${LATENCY:-$here/../build/src/vantrel-latency}
  [ -x "$latency" ] || { echo "$0: no program at $latency; build it first or set LATENCY" >&2; exit 1; }
  [ -n "$core" ] || core=$(tr ',-' '\n\n' </sys/devices/system/cpu/online | tail -1)

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  out=${keep:-$work}
  mkdir -p "$out"
  : >"$out/latency.txt"
  : >"$out/chase.txt"
  "${CC:-cc}" -O2 -o "$work/chase" "$here/chase.c"

  # The reference takes the program's line and page sizes, as its header says.
  latency_run() { # mode block_kb
    taskset -c "$core" "$latency" --block-kb "$2" --loads "$loads" --rounds "$rounds" --seed "$seed" "--$1"
  }
  latency_run base 1 >"$work/header.txt"
  line_bytes=$(sed -n 's/^line size: \([0-9]*\) bytes$/\1/p' "$work/header.txt")
  page_bytes=$(sed -n 's/^page size: \([0-9]*\) bytes$/\1/p' "$work/header.txt")
  huge_page_bytes=$(cat /sys/kernel/mm/transparent_hugepage/hpage_pmd_size 2>/dev/null || echo 2097152)
  chase_run() { # mode block_kb
    taskset -c "$core" "$work/chase" -b "$2" -n "$loads" -r "$rounds" -s "$seed" -l "$line_bytes" \
      -p "$page_bytes" -H "$huge_page_bytes" "$1"
  }
  for mode in "${modes[@]}"; do
    for ((block_kb = first_kb; block_kb <= max_mb * 1024; block_kb *= 2)); do
      for run in $(seq 1 "$runs"); do
        if [ $((run % 2)) -eq 0 ]; then
          chase_run "$mode" "$block_kb" >>"$out/chase.txt"
          latency_run "$mode" "$block_kb" >>"$out/latency.txt"
        else
          latency_run "$mode" "$block_kb" >>"$out/latency.txt"
          chase_run "$mode" "$block_kb" >>"$out/chase.txt"
        fi
      done
    done
  done
  echo "$core" >"$out/core"
fi

# Each result line of vantrel-latency: "LATENCY MODE BLOCK Kb block: NS ns, ..."
# (vantrel-report will read them; until then their words are taken here);
# each of the reference: "MODE BLOCK NS".
{
  awk '$1 == "LATENCY" { print "v", $2, $3, $6 }' "$out/latency.txt"
  awk '{ print "c", $1, $2, $3 }' "$out/chase.txt"
} | awk -v runs="$runs" -v core="$core" '
  function median(list, count,   sorted, i, j, t) {
    for (i = 1; i <= count; i++) sorted[i] = list[i]
    for (i = 2; i <= count; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
      t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
    }
    return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
  }
  {
    key = $2 SUBSEP $3
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    n = ++count[$1, key]; value[$1, key, n] = $4
    if (!((($1, key, "low") in value)) || $4 < value[$1, key, "low"]) value[$1, key, "low"] = $4
    if (!((($1, key, "high") in value)) || $4 > value[$1, key, "high"]) value[$1, key, "high"] = $4
  }
  END {
    printf "%d runs of each on CPU %s, medians in ns per load [lowest, highest]; ratio: of the medians;\n", runs, core
    printf "paired: the median of each run of vantrel-latency over the run of chase.c beside it\n\n"
    printf "%-13s %9s  %-28s %-28s %7s %7s\n", "mode", "block Kb", "vantrel-latency", "chase.c", "ratio", "paired"
    for (k = 1; k <= keys; k++) {
      key = order[k]; split(key, part, SUBSEP)
      for (side = 1; side <= 2; side++) {
        s = side == 1 ? "v" : "c"
        delete list
        for (i = 1; i <= count[s, key]; i++) list[i] = value[s, key, i]
        m[s] = median(list, count[s, key])
      }
      ratio = m["c"] > 0 ? m["v"] / m["c"] : 0
      # The runs of a pair ran one after the other, in the same state of
      # the machine: their ratio is the fairer one where the machine drifts.
      delete list
      pairs = 0
      for (i = 1; i <= count["v", key] && i <= count["c", key]; i++)
        if (value["c", key, i] > 0) list[++pairs] = value["v", key, i] / value["c", key, i]
      paired = pairs > 0 ? median(list, pairs) : 0
      flag = (paired > 1.02 || paired < 0.98) ? "  beyond 2%" : ""
      if (flag != "") beyond++
      printf "%-13s %9s  %8.3f [%7.3f, %7.3f]   %8.3f [%7.3f, %7.3f]   %7.4f %7.4f%s\n", part[1], part[2],
        m["v"], value["v", key, "low"], value["v", key, "high"],
        m["c"], value["c", key, "low"], value["c", key, "high"], ratio, paired, flag
    }
    printf "\n%d of %d blocks with a paired ratio beyond 2%%\n", beyond, keys
  }'
