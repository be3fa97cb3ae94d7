#!/usr/bin/env bash
# The node check on this machine: a baseline from a survey of it, then many checks in a row and checks beside a memory hog.
# Measures; changes nothing on the machine and drains nothing: a check's exit 1 is counted as the drain it would cause.
#
# Usage: bench/health-check.sh BUILD_DIR [CHECKS [SURVEY_RUNS [HOG_CHECKS]]]
#   BUILD_DIR/src holds vantrel-record, vantrel-report, vantrel-bandwidth and
#   vantrel-latency. SURVEY_RUNS (default 10) runs of `vantrel-record
#   --check-figures` stand in for the hosts of a survey; `vantrel-report
#   --fleet --baseline` makes the baseline of them with the default rule.
#   Then CHECKS (default 50) checks in a row, and HOG_CHECKS (default 3)
#   checks while `stress-ng --stream` runs on every CPU but the check's
#   one-core CPU. Prints the baseline, and for each part the checks' exit
#   statuses (1, a drain, apart from 2, slow only beside other work or not
#   made), each figure's median as measured and how often it was named slow
#   and judged or slow beside other work, the other work seen beside each
#   run, the one-minute load average before each check, and the time per
#   check (median, lowest, highest). CHECK_CPU names the check's one-core
#   CPU (default: the one the check chooses, away from the interrupts, which
#   its JSON names), HOG_CPUS the hog's (default: every other allowed CPU).
#   BASELINE names a baseline made earlier, in another sitting, to check
#   against instead of surveying (SURVEY_RUNS is then ignored): a survey
#   just before the checks cannot show how far a healthy machine drifts
#   between the survey and a check hours later. SURVEY_PAUSE (seconds,
#   default 0) spaces the survey's runs, so that on a virtual machine they
#   sample its neighbours' changing load as the hosts of a fleet would.
#   KEEP_DIR keeps every check's JSON object and its start time there.
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 4 ]; then
  echo "usage: $0 BUILD_DIR [CHECKS [SURVEY_RUNS [HOG_CHECKS]]]" >&2
  exit 2
fi
bin=$1/src
checks=${2:-50}
survey_runs=${3:-10}
hog_checks=${4:-3}
record=$bin/vantrel-record
report=$bin/vantrel-report
for program in "$record" "$report" "$bin/vantrel-bandwidth" "$bin/vantrel-latency"; do
  [ -x "$program" ] || {
    echo "$0: no $program: build first" >&2
    exit 2
  }
done
for tool in stress-ng python3; do
  command -v "$tool" >/dev/null || {
    echo "$0: $tool not found (Debian: $tool)" >&2
    exit 2
  }
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-health-bench.XXXXXX") || exit 2
hog=
cleanup() {
  [ -n "$hog" ] && kill "$hog" 2>/dev/null && wait "$hog" 2>/dev/null
  rm -rf -- "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The check's one-core CPU when it is given; else the check chooses it.
cpu_option=()
[ -n "${CHECK_CPU:-}" ] && cpu_option=(--cpu "$CHECK_CPU")

if [ -n "${BASELINE:-}" ]; then
  echo "== baseline $BASELINE, made $(date -u -r "$BASELINE" +%FT%TZ); now $(date -u +%FT%TZ)"
  cp -- "$BASELINE" "$tmp/baseline" || exit 2
else
  echo "== survey: $survey_runs check runs as hosts, $(date -u +%FT%TZ), load $(cut -d' ' -f1-3 /proc/loadavg)"
  for k in $(seq 1 "$survey_runs"); do
    [ "$k" -gt 1 ] && sleep "${SURVEY_PAUSE:-0}"
    "$record" --check-figures "$tmp/figures-$k" "${cpu_option[@]}" 2>>"$tmp/survey.err" || {
      echo "$0: survey run $k failed:" >&2
      cat "$tmp/survey.err" >&2
      exit 1
    }
  done
  "$report" --fleet --baseline "$tmp/baseline" "$tmp"/figures-* || exit 1
fi
sed -n 's/^\([a-z].*: .* \(GB\/s\|ns\), threshold .*\)$/  \1/p' "$tmp/baseline"

# COUNT LABEL: the checks, each one's exit status, JSON object, time and
# the load average before it kept, one line each; what each check that did
# not pass said is shown.
run_checks() {
  local count=$1 label=$2 k start end status load
  : >"$tmp/$label.json"
  : >"$tmp/$label.runs"
  for k in $(seq 1 "$count"); do
    load=$(cut -d' ' -f1 /proc/loadavg)
    start=$(date +%s.%N)
    [ -n "${KEEP_DIR:-}" ] && date -u +%FT%TZ >"$KEEP_DIR/$label-$k.start"
    "$record" --check "$tmp/baseline" "${cpu_option[@]}" --json >"$tmp/$label.one" 2>"$tmp/$label.err"
    status=$?
    end=$(date +%s.%N)
    # A check that printed no object (ended by a signal) still counts.
    if [ -s "$tmp/$label.one" ]; then
      cat "$tmp/$label.one" >>"$tmp/$label.json"
      [ -n "${KEEP_DIR:-}" ] && cp -- "$tmp/$label.one" "$KEEP_DIR/$label-$k.json"
    else
      echo null >>"$tmp/$label.json"
    fi
    echo "$status $(echo "$end - $start" | bc) $load" >>"$tmp/$label.runs"
    [ "$status" -eq 1 ] && sed "s/^/  check $k would drain: /" "$tmp/$label.err" >&2
    [ "$status" -eq 2 ] && grep -h "could not check" "$tmp/$label.err" | cut -c1-240 | sed "s/^/  check $k: /" >&2
  done
  echo "== $label: $count checks, load after $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$tmp/$label.json" "$tmp/$label.runs" <<'EOF'
import json, statistics, sys
checks = [c for c in (json.loads(line) for line in open(sys.argv[1])) if c]
runs = [line.split() for line in open(sys.argv[2])]
statuses = [int(r[0]) for r in runs]
times = sorted(float(r[1]) for r in runs)
loads = sorted(float(r[2]) for r in runs)
beside = sum(c["cause"] == "beside other work" for c in checks)
others = len(statuses) - sum(statuses.count(s) for s in (0, 1, 2))
print(f"  exit 0 (healthy): {statuses.count(0)}, exit 1 (would drain): {statuses.count(1)}, "
      f"exit 2 (not checked): {statuses.count(2)}, of them slow only beside other work: {beside}; other: {others}")
names = [f["name"] for f in checks[0]["figures"]] if checks else []
print(f"  {'figure':22} {'median':>8} {'threshold':>9} {'measured median':>15} {'worst':>8}"
      f" {'slow judged':>12} {'slow beside work':>17}")
for name in names:
    figures = [f for c in checks for f in c["figures"] if f["name"] == name and f["measured"] is not None]
    if not figures:
        continue
    measured = [f["measured"] for f in figures]
    judged = sum(f["slow"] and f["judged"] for f in figures)
    unjudged = sum(f["slow"] and not f["judged"] for f in figures)
    worst = max(measured) if figures[0]["worse_when"] == "higher" else min(measured)
    # A figure the baseline left out has no median and no threshold.
    median, threshold = (f"{figures[0][key]:>8.4g}" if figures[0][key] is not None else f"{'-':>8}"
                         for key in ("median", "threshold"))
    print(f"  {name:22} {median} {threshold:>9} "
          f"{statistics.median(measured):>15.4g} {worst:>8.4g} {judged:>6} of {len(figures):<3}"
          f" {unjudged:>10} of {len(figures):<3} {figures[0]['unit']}")
for name in ("one-core bandwidth", "latency", "all-core bandwidth"):
    seen = [r for c in checks for r in c["runs"] if r["name"] == name]
    cpus = sorted(r["other_work_cpus"] for r in seen if r["other_work_cpus"] is not None)
    if cpus:
        print(f"  other work beside the {name} runs: median {statistics.median(cpus):.2f} CPUs, lowest "
              f"{cpus[0]:.2f}, highest {cpus[-1]:.2f}; {sum(r['busy'] for r in seen)} of {len(seen)} runs busy, "
              f"{len(seen) - len(cpus)} unseen")
print(f"  load average (1 min) before each check: median {statistics.median(loads):.1f}, "
      f"lowest {loads[0]:.1f}, highest {loads[-1]:.1f}")
print(f"  time per check: median {statistics.median(times):.1f} s, lowest {times[0]:.1f} s, highest {times[-1]:.1f} s")
EOF
}

run_checks "$checks" "healthy machine"
[ "$hog_checks" -gt 0 ] || exit 0

# The hog on every CPU but the one the checks measured one core on.
check_cpu=$(python3 -c 'import json, sys; print(next(c["cpu"] for c in map(json.loads, open(sys.argv[1])) if c))' \
  "$tmp/healthy machine.json") || exit 1
others=$(python3 -c "import os; print(','.join(str(c) for c in sorted(os.sched_getaffinity(0)) if c != $check_cpu))")
# HOG_CPUS names the hog's CPUs instead (another benchmark's CPU left out).
others=${HOG_CPUS:-$others}
echo "== memory hog: stress-ng --stream on cpus $others (the check's one-core cpu $check_cpu left free)"
taskset -c "$others" stress-ng --stream "$(taskset -c "$others" nproc)" --timeout 0 >/dev/null 2>&1 &
hog=$!
run_checks "$hog_checks" "beside the hog"
