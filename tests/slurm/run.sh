#!/usr/bin/env bash
# Starts a one-node Slurm cluster of its own and submits the survey recipe to it for real, then checks what it saved.
# Never touches a system Slurm or munge: key, sockets, configuration, state and logs live in one temporary directory.
#
# Usage: tests/slurm/run.sh VANTREL_RECORD VANTREL_REPORT
#   the built vantrel-record (with its vantrel beside it) and vantrel-report.
#   Needs Debian's slurm-wlm and munge, and root (slurmd starts each job as
#   its user). Every daemon it starts is stopped
#   when it ends, pass or fail; every wait is bounded. Ends with the line
#   "N passed, N failed". VANTREL_SLURM_KEEP=1 keeps the temporary directory.
set -uo pipefail
# The daemons are in sbin, which a non-login shell may leave out.
PATH=$PATH:/usr/sbin:/sbin

if [ $# -ne 2 ]; then
  echo "usage: $0 VANTREL_RECORD VANTREL_REPORT" >&2
  exit 2
fi
# Absolute, since the jobs run elsewhere.
record=$(realpath -- "$1") || exit 2
report=$(realpath -- "$2") || exit 2
recipe=$(realpath -- "$(dirname "$0")/../../contrib/slurm/vantrel-survey.sbatch") || exit 2

for program in munged munge unmunge slurmctld slurmd sbatch sinfo scontrol scancel python3; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "$0: $program not found: install Debian's slurm-wlm and munge" >&2
    exit 2
  fi
done
for program in "$record" "$report" "$recipe"; do
  if [ ! -x "$program" ]; then
    echo "$0: $program is missing or not executable" >&2
    exit 2
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: must run as root: slurmd starts each job as its user" >&2
  exit 2
fi

# How long the whole test may wait, for the cluster to come up and for its
# jobs to end: each of them takes seconds.
wait_seconds=180
deadline=$((SECONDS + wait_seconds))

# What a job around this test would pass on to sbatch and srun.
unset "${!SLURM_@}" "${!SBATCH_@}" "${!SRUN_@}"

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what"
    failed=$((failed + 1))
  fi
}
summary() {
  echo "$passed passed, $failed failed"
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-slurm.XXXXXX") || exit 2
pids=()
stop_cluster() {
  local status=$?
  # Jobs first, while the controller still answers, and only this cluster's.
  [ "${SLURM_CONF:-}" = "$tmp/slurm.conf" ] && scancel --user="$(id -un)" >/dev/null 2>&1
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
  done
  local tries=0
  for pid in "${pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill -KILL "$pid" 2>/dev/null
  done
  if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
    # A daemon's standard error repeats its log, except what it said
    # before it opened the log.
    local daemon log
    for daemon in munged slurmctld slurmd; do
      log=$tmp/$daemon.log
      [ -s "$log" ] || log=$tmp/$daemon.err
      [ -s "$log" ] || continue
      echo "--- last lines of $(basename "$log")"
      tail -n 20 "$log"
    done
  fi
  [ -n "${VANTREL_SLURM_KEEP:-}" ] || rm -rf -- "$tmp"
}
trap stop_cluster EXIT
trap 'exit 1' INT TERM HUP

# Waits for a command to succeed, until the deadline.
wait_for() {
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

# Two ports free on the loopback, one per daemon.
free_ports() {
  python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))
'
}

# munge, with a key of its own; a root munged wants --force.
mkdir -m 700 "$tmp/munge"
head -c 1024 /dev/urandom >"$tmp/munge/munge.key"
chmod 400 "$tmp/munge/munge.key"
socket=$tmp/munge/munge.socket
munged --foreground --force --socket="$socket" --key-file="$tmp/munge/munge.key" \
  --pid-file="$tmp/munge/munged.pid" --seed-file="$tmp/munge/munged.seed" \
  --log-file="$tmp/munged.log" 2>"$tmp/munged.err" &
pids+=($!)
munge_works() { munge --socket="$socket" -n | unmunge --socket="$socket"; }
if ! wait_for munge_works; then
  check "munged answers on its own socket within $wait_seconds s" false
  summary
  exit 1
fi

# The node as slurmd sees this machine, reached on the loopback only.
node=$(hostname -s)
node_line=$(slurmd -C 2>/dev/null | sed -n '/^NodeName=/{s/ UpTime=.*//;p;q}')
node_line=${node_line/#NodeName=* CPUs=/NodeName=$node CPUs=}
read -r controller_port node_port < <(free_ports)
user=$(id -un)
touch "$tmp/plugstack.conf"
mkdir "$tmp/state" "$tmp/spool"
cat >"$tmp/slurm.conf" <<EOF
ClusterName=vantreltest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=$user
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
PlugStackConfig=$tmp/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
$node_line NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=survey Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$tmp/slurm.conf

slurmctld -D -i -f "$SLURM_CONF" 2>"$tmp/slurmctld.err" &
pids+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" 2>"$tmp/slurmd.err" &
pids+=($!)
node_idle() { [ "$(sinfo --noheader --nodes="$node" --format=%t 2>/dev/null)" = idle ]; }
if ! wait_for node_idle; then
  check "node $node idle within $wait_seconds s" false
  sinfo --long --nodes="$node" 2>&1
  summary
  exit 1
fi
check "node $node idle: munge, slurmctld and slurmd agree" true

# Submits the recipe from $tmp and waits for it, until the deadline: the
# first argument names the job's output file, the rest go to the recipe.
# Returns the job's exit status.
submit() {
  local job=$1
  shift
  local left=$((deadline - SECONDS))
  [ $left -gt 0 ] || left=1
  timeout "$left" sbatch --wait --nodes=1 --chdir="$tmp" --output="$tmp/$job.out" "$recipe" "$@" >/dev/null
  local status=$?
  [ $status -eq 124 ] && echo "$0: job $job did not end within $wait_seconds s of the test's start" >&2
  return $status
}

# A directory as hostile as a shell gets: relative, a leading dash, quotes,
# a glob and spaces; two runs, to name K.
dir="-survey 'one' * \$HOME"
VANTREL_RUNS=2 VANTREL_RECORD=$record submit good "$dir" -i -m 1 -g 0
status=$?
check "a good survey's job ends with status 0 (got $status)" [ "$status" -eq 0 ]
saved=$(cd "$tmp/$dir" 2>/dev/null && printf '%s\n' * | sort | tr '\n' ' ')
expected="survey-$node-1.machine survey-$node-1.txt survey-$node-2.machine survey-$node-2.txt "
check "the survey saved exactly its node's runs in '$dir' (got: $saved)" [ "$saved" = "$expected" ]
check "the job's output says the node saved its runs" grep -q "^vantrel-survey: $node: saved 2 run(s) on cpu [0-9]" "$tmp/good.out"
check "the job's output says all nodes did" grep -Fqx "vantrel-survey: all 1 node(s) saved their runs in ./$dir" "$tmp/good.out"
cpu_said=$(sed -n "s/^vantrel-survey: $node: saved 2 run(s) on cpu \([0-9]*\) .*/\1/p" "$tmp/good.out")
check "each run's machine file names the task's CPU ($cpu_said) and the options unchanged" \
  [ "$(grep -h -e '^cpu: ' -e '^command: ' "$tmp/$dir"/*.machine | sed 's/^command: .*vantrel /command: vantrel /' | sort -u | tr '\n' '|')" \
  = "command: vantrel -i -m 1 -g 0|cpu: $cpu_said|" ]
check "vantrel-report reads the runs" \
  eval '"$report" "$tmp/$dir/survey-$node-1.txt" "$tmp/$dir/survey-$node-2.txt" >"$tmp/report.txt"'
check "the report sets the two runs side by side" grep -q "^\[2\] .*survey-$node-2.txt" "$tmp/report.txt"

# Failures: the job fails, and its output names the node and the status.
failures=(
  # name|environment|expected status in the job's output|recipe arguments (| between)
  "no-benchmark|VANTREL_RECORD=$record|2|$tmp/refused|-m|1|-g|0"
  "no-program|VANTREL_RECORD=$tmp/no such vantrel-record|127|$tmp/missing|-i|-m|1|-g|0"
)
for failure in "${failures[@]}"; do
  IFS='|' read -r -a fields <<<"$failure"
  name=${fields[0]}
  (
    export "${fields[1]}" VANTREL_RUNS=1
    submit "$name" "${fields[@]:3}"
  )
  status=$?
  check "$name: the job fails (status $status)" [ "$status" -ne 0 ]
  check "$name: the job's output names the node and its exit status" \
    grep -qx "vantrel-survey: $node: failed with exit status ${fields[2]}" "$tmp/$name.out"
  check "$name: the job's output counts the failed node" \
    grep -q "^vantrel-survey: 1 of 1 node(s) failed: $node " "$tmp/$name.out"
  check "$name: nothing saved" [ -z "$(ls -A "${fields[3]}" 2>/dev/null)" ]
done

submit no-directory
status=$?
check "without DIR the job fails with status 2 (got $status) and says how to use it" \
  eval '[ "$status" -eq 2 ] && grep -q "^usage: sbatch" "$tmp/no-directory.out"'

summary
[ "$failed" -eq 0 ]
