#!/usr/bin/env bash
# The Slurm health check against stand-ins for vantrel-record, sinfo, squeue and scontrol: when it drains, with what reason.
# Never calls a real Slurm: the stand-ins come first on PATH and only write down how they were called.
#
# Usage: tests/slurm/healthcheck_test.sh HEALTHCHECK NHC_CHECK
#   the Slurm health check and the check function for the node health check
#   framework. Ends with the line "N passed, N failed".
# shellcheck disable=SC2016 # the checks given to eval expand their words when run
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 HEALTHCHECK NHC_CHECK" >&2
  exit 2
fi
healthcheck=$(realpath -- "$1") || exit 2
nhc_check=$(realpath -- "$2") || exit 2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-healthcheck.XXXXXX") || exit 2
trap 'rm -rf -- "$tmp"' EXIT
mkdir "$tmp/bin"

# The check: its words written down, FAKE_STDERR on standard error, exit FAKE_STATUS.
cat >"$tmp/bin/vantrel-record" <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$FAKE_DIR/record.args"
printf '%b' "${FAKE_STDERR:-}" >&2
[ -n "${FAKE_HANG:-}" ] && exec sleep 600
exit "${FAKE_STATUS:-0}"
EOF
# sinfo gives the states of FAKE_DIR/states one call at a time, the last one
# again when they run out; squeue lists FAKE_JOBS.
cat >"$tmp/bin/sinfo" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_DIR/sinfo.calls"
calls=$(wc -l <"$FAKE_DIR/sinfo.calls")
sed -n "${calls}p" "$FAKE_DIR/states" | grep . || tail -n 1 "$FAKE_DIR/states"
EOF
cat >"$tmp/bin/squeue" <<'EOF'
#!/usr/bin/env bash
[ -n "${FAKE_JOBS:-}" ] && echo "$FAKE_JOBS"
exit 0
EOF
cat >"$tmp/bin/scontrol" <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$@" >>"$FAKE_DIR/scontrol.args"
exit "${FAKE_SCONTROL_STATUS:-0}"
EOF
# No system log from a test: logger writes down what it is given.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"$FAKE_DIR/logger"\n' >"$tmp/bin/logger"
chmod +x "$tmp/bin"/*

# shellcheck source=tests/common/checks.sh
source "$(dirname "$0")/../common/checks.sh" || exit 2

# Runs the health check in a case directory of its own with the states
# given, the environment settings before them: run NAME STATES [VAR=VALUE...].
run() {
  local name=$1 states=$2
  shift 2
  case_dir=$tmp/$name
  mkdir "$case_dir"
  tr ' ' '\n' <<<"$states" >"$case_dir/states"
  env -i PATH="$tmp/bin:/usr/bin:/bin" HOME="$tmp" FAKE_DIR="$case_dir" VANTREL_NODE=node7 \
    VANTREL_HEALTHCHECK_SETTINGS="$tmp/none" "$@" \
    "$healthcheck" /etc/baseline >"$case_dir/out" 2>"$case_dir/err"
  status=$?
}
scontrol_args() { tr '\n' '|' <"$case_dir/scontrol.args" 2>/dev/null; }

slow_lines='vantrel-record: slow: memory read 41% below its baseline: 5.900 GB/s measured, median 10.00 GB/s, threshold 8.500 GB/s\n'

run healthy "idle" FAKE_STATUS=0
check "healthy: exit 0, nothing drained" eval '[ $status -eq 0 ] && [ ! -e "$case_dir/scontrol.args" ]'
check "healthy: the check is given the baseline" \
  [ "$(tr '\n' ' ' <"$case_dir/record.args")" = "--check /etc/baseline " ]

run slow "idle" FAKE_STATUS=1 FAKE_STDERR="$slow_lines"
check "slow: exit 1 (got $status)" [ $status -eq 1 ]
check "slow: drained with the first slow figure as reason (got $(scontrol_args))" \
  [ "$(scontrol_args)" = "update|nodename=node7|state=drain|reason=vantrel: memory read 41% below its baseline|" ]
check "slow: the check's messages are passed on" grep -q "^vantrel-record: slow: memory read 41%" "$case_dir/err"

three_slow="${slow_lines}vantrel-record: slow: memory latency 30% above its baseline: 117.0 ns …\n"
three_slow+="vantrel-record: slow: all-core memory read 50% below its baseline: 75.00 GB/s …\n"
run three-slow "idle" FAKE_STATUS=1 FAKE_STDERR="$three_slow"
check "three slow figures: the reason names the worst and counts the other two (got $(scontrol_args))" \
  [ "$(scontrol_args)" = "update|nodename=node7|state=drain|reason=vantrel: all-core memory read 50% below its baseline and 2 more figures|" ]

# A figure slow only beside other work is never the reason, however slow.
mixed="vantrel-record: slow but not judged: all-core memory read 70% below its baseline while other work kept 13.8 CPUs busy: …\n"
mixed+=$slow_lines
run mixed "idle" FAKE_STATUS=1 FAKE_STDERR="$mixed"
check "slow and slow beside other work: the reason is the figure judged (got $(scontrol_args))" \
  [ "$(scontrol_args)" = "update|nodename=node7|state=drain|reason=vantrel: memory read 41% below its baseline|" ]

run busy "allocated" FAKE_STATUS=1 FAKE_STDERR="$slow_lines"
check "a node running a job: not checked, exit 0, nothing drained" \
  eval '[ $status -eq 0 ] && [ ! -e "$case_dir/record.args" ] && [ ! -e "$case_dir/scontrol.args" ]'

run any-state "mixed" FAKE_STATUS=1 FAKE_STDERR="$slow_lines" VANTREL_ANY_STATE=1
check "VANTREL_ANY_STATE=1 checks and drains a node that runs a job" \
  eval '[ $status -eq 1 ] && [ -n "$(scontrol_args)" ]'

run job-arrived "idle mixed" FAKE_STATUS=1 FAKE_STDERR="$slow_lines"
check "a job arrived during the check: slow but not drained" \
  eval '[ $status -eq 1 ] && [ ! -e "$case_dir/scontrol.args" ] && grep -q "not drained" "$case_dir/err"'

run job-step "idle" FAKE_STATUS=1 FAKE_STDERR="$slow_lines" FAKE_JOBS=4711
check "a job listed on the idle node during the check: not drained" [ ! -e "$case_dir/scontrol.args" ]

run not-checked "idle" FAKE_STATUS=2 FAKE_STDERR='vantrel-record: could not check: no entry\n'
check "a check that could not be made: exit 2, nothing drained" \
  eval '[ $status -eq 2 ] && [ ! -e "$case_dir/scontrol.args" ]'

beside_lines='vantrel-record: slow but not judged: all-core memory read 48% below its baseline while other work kept 13.8 CPUs busy: 52.10 GB/s measured, median 100.0 GB/s, threshold 90.00 GB/s\n'
beside_lines+='vantrel-record: could not check: all-core memory read 48% below its baseline while other work kept 13.8 CPUs busy: not judged\n'
beside_reason="all-core memory read 48% below its baseline while other work kept 13.8 CPUs busy: not judged"
run beside-other-work "idle" FAKE_STATUS=2 FAKE_STDERR="$beside_lines"
check "slow only beside other work: exit 2, nothing drained" \
  eval '[ $status -eq 2 ] && [ ! -e "$case_dir/scontrol.args" ]'
check "slow only beside other work: the reason reaches the system log" \
  grep -qF "the check could not be made (exit status 2): $beside_reason; the node is left as it is" \
  "$case_dir/logger"

run options "idle" VANTREL_ENTRY=xeon VANTREL_PROMETHEUS=/var/lib/node.prom
check "the entry and the Prometheus file reach the check" \
  [ "$(tr '\n' ' ' <"$case_dir/record.args")" = "--check /etc/baseline --entry xeon --prometheus /var/lib/node.prom " ]

run no-drain "idle" FAKE_STATUS=1 FAKE_STDERR="$slow_lines" FAKE_SCONTROL_STATUS=1
check "scontrol refusing the drain: exit 4, said" \
  eval '[ $status -eq 4 ] && grep -q "could not drain node node7" "$case_dir/err"'

run too-long "idle" FAKE_HANG=1 VANTREL_CHECK_SECONDS=1
check "a check that hangs is stopped: exit 3, nothing drained" \
  eval '[ $status -eq 3 ] && [ ! -e "$case_dir/scontrol.args" ]'

for seconds in 0 46 ten; do
  run "seconds-$seconds" "idle" VANTREL_CHECK_SECONDS=$seconds
  check "VANTREL_CHECK_SECONDS=$seconds is refused before anything runs" \
    eval '[ $status -eq 2 ] && [ ! -e "$case_dir/record.args" ]'
done

# Settings from the file Slurm's own start cannot pass as arguments.
printf 'VANTREL_ENTRY=from-file\n' >"$tmp/settings.sh"
run settings "idle" VANTREL_HEALTHCHECK_SETTINGS="$tmp/settings.sh"
check "the settings file is read" grep -qx "from-file" "$case_dir/record.args"

# Whatever happened, no case resumed a node.
check "no case ever resumed a node" eval '! grep -rqi "resume\|state=idle" "$tmp"/*/scontrol.args'

# The framework's check function, in a shell standing in for the framework:
# its die and log write down what they are given.
nhc() { # NAME [VAR=VALUE...] -- [ARGUMENT...]
  local name=$1
  shift
  case_dir=$tmp/nhc-$name
  mkdir "$case_dir"
  local settings=()
  while [ "$1" != -- ]; do
    settings+=("$1")
    shift
  done
  shift
  env -i PATH="$tmp/bin:/usr/bin:/bin" FAKE_DIR="$case_dir" "${settings[@]}" bash -c '
    die() { echo "die $1 $2" >>"$FAKE_DIR/framework"; }
    log() { echo "log $*" >>"$FAKE_DIR/framework"; }
    . "$0"
    check_vantrel_memory "$@"' "$nhc_check" "$@" >"$case_dir/out" 2>&1
  status=$?
}
nhc healthy FAKE_STATUS=0 -- /etc/baseline
check "framework, healthy: passes and says nothing" eval '[ $status -eq 0 ] && [ ! -e "$case_dir/framework" ]'
nhc slow FAKE_STATUS=1 FAKE_STDERR="$slow_lines" -- -e xeon -p /run/node.prom /etc/baseline
check "framework, slow: fails with the slow figure" \
  eval '[ $status -ne 0 ] && [ "$(cat "$case_dir/framework")" = "die 1 vantrel: memory read 41% below its baseline" ]'
check "framework: the entry and the Prometheus file reach the check" \
  [ "$(tr '\n' ' ' <"$case_dir/record.args")" = "--check /etc/baseline --entry xeon --prometheus /run/node.prom " ]
nhc worst FAKE_STATUS=1 FAKE_STDERR="$three_slow" -- /etc/baseline
check "framework, three slow: fails with the figure furthest from its baseline" \
  eval '[ "$(cat "$case_dir/framework")" = "die 1 vantrel: all-core memory read 50% below its baseline" ]'
nhc mixed FAKE_STATUS=1 FAKE_STDERR="$mixed" -- /etc/baseline
check "framework, slow and slow beside other work: fails with the figure judged" \
  eval '[ "$(cat "$case_dir/framework")" = "die 1 vantrel: memory read 41% below its baseline" ]'
nhc not-checked FAKE_STATUS=2 FAKE_STDERR='no entry\n' -- /etc/baseline
check "framework, a check not made: passes, logged" \
  eval '[ $status -eq 0 ] && grep -q "^log check_vantrel_memory: the check could not be made (exit status 2): no entry" "$case_dir/framework"'
nhc beside-other-work FAKE_STATUS=2 FAKE_STDERR="$beside_lines" -- /etc/baseline
check "framework, slow only beside other work: passes, its reason logged and in the system log" \
  eval '[ $status -eq 0 ] && [ "$(cat "$case_dir/framework")" = "log check_vantrel_memory: the check could not be made (exit status 2): $beside_reason" ] && grep -qF "$beside_reason" "$case_dir/logger"'

summary
