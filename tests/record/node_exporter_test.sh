#!/usr/bin/env bash
# The check's Prometheus file read back through Debian's prometheus-node-exporter, as a monitoring system scrapes it.
# Starts its own exporter on a free loopback port, serving a textfile directory of its own; stops it at the end.
#
# Usage: tests/record/node_exporter_test.sh VANTREL_RECORD VANTREL_REPORT STAND_IN_BANDWIDTH STAND_IN_LATENCY
#   the built programs, and the stand-ins for the measuring programs that
#   make the figures known. Exit 77 (skipped) without prometheus-node-exporter.
#   Ends with the line "N passed, N failed".
# shellcheck disable=SC2016,SC2034 # the checks given to eval expand their words when run
set -uo pipefail
PATH=$PATH:/usr/sbin:/sbin

if [ $# -ne 4 ]; then
  echo "usage: $0 VANTREL_RECORD VANTREL_REPORT STAND_IN_BANDWIDTH STAND_IN_LATENCY" >&2
  exit 2
fi
record=$1 report=$2 bandwidth=$3 latency=$4
exporter=$(command -v prometheus-node-exporter) || {
  echo "$0: prometheus-node-exporter not found (Debian: prometheus-node-exporter); skipped" >&2
  exit 77
}
# A cross build's programs run behind the emulator's words.
read -r -a emulator <<<"${VANTREL_EMULATOR:-}"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-exporter.XXXXXX") || exit 2
exporter_pid=
cleanup() {
  if [ -n "$exporter_pid" ]; then
    kill "$exporter_pid" 2>/dev/null
    wait "$exporter_pid" 2>/dev/null
  fi
  rm -rf -- "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# shellcheck source=tests/common/checks.sh
source "$(dirname "$0")/../common/checks.sh" || exit 2

run_check() { # SCALE ARGUMENT...
  STAND_IN_SCALE=$1 "${emulator[@]}" "$record" "${@:2}" --bandwidth "$bandwidth" --latency "$latency"
}
# The CPUs' times the check reads: a copy that nothing changes, so that no
# other work is ever seen beside its runs.
mkdir "$tmp/proc"
printf 'cpu0 100 0 50 9000 0 0 0 0 0 0\ncpu1 100 0 50 9000 0 0 0 0 0 0\n' >"$tmp/proc/stat"

# The baseline of the stand-ins' node, and the node checked twice as slow.
mkdir "$tmp/textfiles"
check "the survey's figures are saved" eval 'run_check 1 --check-figures "$tmp/figures" 2>"$tmp/figures.err"'
check "the baseline is made of them" \
  eval '"${emulator[@]}" "$report" --fleet --baseline "$tmp/baseline" "$tmp/figures" >/dev/null'
run_check 0.5 --check "$tmp/baseline" --proc-dir "$tmp/proc" --prometheus "$tmp/textfiles/vantrel.prom" \
  2>"$tmp/check.err"
status=$?
check "the check of a slow node exits 1 (got $status)" [ "$status" -eq 1 ]

port=$(free_ports 1)
"$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
  --collector.textfile.directory="$tmp/textfiles" 2>"$tmp/exporter.err" &
exporter_pid=$!

# The exporter's /metrics once it answers, within a bounded time.
metrics() {
  python3 - "$port" <<'EOF'
import sys, time, urllib.request
deadline = time.monotonic() + 60
while True:
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/metrics", timeout=5) as answer:
            sys.stdout.write(answer.read().decode())
            break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit(1)
        time.sleep(0.2)
EOF
}
check "the exporter answers on its port" eval 'metrics >"$tmp/metrics"'
check "the exporter read the file without an error" grep -qx 'node_textfile_scrape_error 0' "$tmp/metrics"
check "its verdict gauge is the check's exit status" grep -qx 'vantrel_check_verdict 1' "$tmp/metrics"
check "the latency gauge has the measured figure, in seconds" \
  grep -qx 'vantrel_check_memory_latency_seconds{value="measured"} 2e-07' "$tmp/metrics"
check "and the baseline's median and threshold" \
  eval 'grep -qx "vantrel_check_memory_latency_seconds{value=\"median\"} 1e-07" "$tmp/metrics" &&
    grep -qx "vantrel_check_memory_latency_seconds{value=\"threshold\"} 1.2e-07" "$tmp/metrics"'
check "the all-core write gauge is in bytes per second" \
  grep -qx 'vantrel_check_all_core_memory_write_bytes_per_second{value="measured"} 6e+10' "$tmp/metrics"
check "the gauges carry the check's HELP" \
  grep -q '^# HELP vantrel_check_verdict The node.s memory check: 0 healthy' "$tmp/metrics"
check "the verdict's cause is a label" grep -qx 'vantrel_check_verdict_cause{cause="slow"} 1' "$tmp/metrics"
check "the other work beside each run is a gauge, none here" \
  grep -qx 'vantrel_check_other_work_cpus{measurement="1",run="latency"} 0' "$tmp/metrics"

# A healthy check replaces the file in one step: the next scrape has it.
run_check 1 --check "$tmp/baseline" --proc-dir "$tmp/proc" --prometheus "$tmp/textfiles/vantrel.prom" \
  2>>"$tmp/check.err"
check "a healthy check replaces the file" eval 'metrics | grep -qx "vantrel_check_verdict 0"'
check "and leaves no other file in the directory" [ "$(ls -A "$tmp/textfiles")" = vantrel.prom ]

summary
