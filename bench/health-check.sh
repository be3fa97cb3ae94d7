#!/usr/bin/env bash
# The node check on this machine: a baseline from a survey of it, then many checks in a row and checks beside a memory hog.
# Measures; changes nothing on the machine and drains nothing: a check's exit 1 is counted as the drain it would cause.
#
# Usage: bench/health-check.sh BUILD_DIR [CHECKS [SURVEY_RUNS [HOG_CHECKS]]]
#   BUILD_DIR/src holds vantrel-record, vantrel-report, vantrel-bandwidth and
#   vantrel-latency. SURVEY_RUNS (default 5) runs of `vantrel-record
#   --check-figures` stand in for the hosts of a survey; `vantrel-report
#   --fleet --baseline` makes the baseline of them with the default rule.
#   Then CHECKS (default 50) checks in a row, each timed, and HOG_CHECKS
#   (default 3) checks while `stress-ng --stream` runs on every CPU but the
#   check's one-core CPU. Prints each part's counts, the figures named slow
#   and the time per check (median, lowest, highest).
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 4 ]; then
  echo "usage: $0 BUILD_DIR [CHECKS [SURVEY_RUNS [HOG_CHECKS]]]" >&2
  exit 2
fi
bin=$1/src
checks=${2:-50}
survey_runs=${3:-5}
hog_checks=${4:-3}
record=$bin/vantrel-record
report=$bin/vantrel-report
for program in "$record" "$report" "$bin/vantrel-bandwidth" "$bin/vantrel-latency"; do
  [ -x "$program" ] || {
    echo "$0: no $program: build first" >&2
    exit 2
  }
done
command -v stress-ng >/dev/null || {
  echo "$0: stress-ng not found (Debian: stress-ng)" >&2
  exit 2
}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-health-bench.XXXXXX") || exit 2
hog=
cleanup() {
  [ -n "$hog" ] && kill "$hog" 2>/dev/null && wait "$hog" 2>/dev/null
  rm -rf -- "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The check's one-core CPU, as it chooses it: the last one allowed.
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
last=${allowed##*,}
check_cpu=${last##*-}
others=$(python3 -c "import os; print(','.join(str(c) for c in sorted(os.sched_getaffinity(0)) if c != $check_cpu))")

echo "== survey: $survey_runs check runs as hosts, $(date -u +%FT%TZ), load $(cut -d' ' -f1-3 /proc/loadavg)"
for k in $(seq 1 "$survey_runs"); do
  "$record" --check-figures "$tmp/figures-$k" 2>>"$tmp/survey.err" || {
    echo "$0: survey run $k failed:" >&2
    cat "$tmp/survey.err" >&2
    exit 1
  }
done
"$report" --fleet --baseline "$tmp/baseline" "$tmp"/figures-* || exit 1
sed -n 's/^\([a-z].*: .* GB\/s, threshold .*\|.*latency: .*\)$/  \1/p' "$tmp/baseline"

# CHECK_COUNT LABEL: runs the checks, counting exit statuses and the
# figures named slow, and keeping each check's time.
run_checks() {
  local count=$1 label=$2 k start end status
  local -A statuses=() slow=()
  : >"$tmp/$label.times"
  for k in $(seq 1 "$count"); do
    start=$(date +%s.%N)
    "$record" --check "$tmp/baseline" 2>"$tmp/$label.err"
    status=$?
    end=$(date +%s.%N)
    echo "$end - $start" | bc >>"$tmp/$label.times"
    statuses[$status]=$((${statuses[$status]:-0} + 1))
    while IFS= read -r figure; do
      slow[$figure]=$((${slow[$figure]:-0} + 1))
    done < <(sed -n 's/^vantrel-record: slow: \(.*\) [0-9]*% \(below\|above\) its baseline: .*/\1/p' "$tmp/$label.err")
    [ "$status" -eq 2 ] && cat "$tmp/$label.err" >&2
  done
  echo "== $label: $count checks, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "  exit 0 (healthy): ${statuses[0]:-0}, exit 1 (would drain): ${statuses[1]:-0}, exit 2 (not checked): ${statuses[2]:-0}"
  local figure
  for figure in "${!slow[@]}"; do
    echo "  named slow: $figure in ${slow[$figure]} of $count"
  done
  sort -n "$tmp/$label.times" | awk '{ t[NR] = $1 } END {
    m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "  time per check: median %.1f s, lowest %.1f s, highest %.1f s\n", m, t[1], t[NR] }'
}

run_checks "$checks" "healthy machine"

echo "== memory hog: stress-ng --stream on cpus $others (the check's one-core cpu $check_cpu left free)"
taskset -c "$others" stress-ng --stream "$(($(nproc) - 1))" --timeout 0 >/dev/null 2>&1 &
hog=$!
run_checks "$hog_checks" "beside the hog"
