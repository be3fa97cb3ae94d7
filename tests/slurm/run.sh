#!/usr/bin/env bash
# Starts a one-node Slurm cluster of its own, submits the survey recipe to it for real and checks what it saved; then
# makes the node check's baseline of the survey, checks the node, and sees the health check drain it, as
# HealthCheckProgram too.
# Never touches a system Slurm or munge: key, sockets, configuration, state and logs live in one temporary directory.
#
# Usage: tests/slurm/run.sh VANTREL_RECORD VANTREL_REPORT
#   the built vantrel-record (with vantrel, vantrel-bandwidth and
#   vantrel-latency beside it) and vantrel-report.
#   Needs Debian's slurm-wlm and munge, and root (slurmd starts each job as
#   its user). Every daemon it starts is stopped when it ends, pass or fail;
#   all its waits share one bounded time. Ends with the line
#   "N passed, N failed". VANTREL_SLURM_KEEP=1 keeps the temporary directory.
# shellcheck disable=SC2016 # the checks given to eval expand their words when run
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
healthcheck=$(realpath -- "$(dirname "$0")/../../contrib/slurm/vantrel-healthcheck") || exit 2

for program in munged munge unmunge slurmctld slurmd sbatch squeue sinfo scontrol scancel python3 timeout flock; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "$0: $program not found: install Debian's slurm-wlm and munge" >&2
    exit 2
  fi
done
for program in "$record" "$report" "$recipe" "$healthcheck"; do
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
# jobs to end: the survey's take seconds, the node check's half a minute
# each, and the health check's several of them.
wait_seconds=600
deadline=$((SECONDS + wait_seconds))

# What a job around this test would pass on to sbatch and srun.
unset "${!SLURM_@}" "${!SBATCH_@}" "${!SRUN_@}"

# check, summary and free_ports.
# shellcheck source=tests/common/checks.sh
source "$(dirname "$0")/../common/checks.sh" || exit 2

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-slurm.XXXXXX") || exit 2
# Every process this test starts carries this in its environment, the jobs'
# steps and the processes Slurm starts for them too, which outlive the
# daemons: that is how the end finds them all, and no other.
export VANTREL_SLURM_CLUSTER=$tmp
daemons=()

# This test's processes other than itself, found by their environment.
own_processes() {
  local environ pid entry
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $pid != "$$" && $pid != "$BASHPID" ]] || continue
    while IFS= read -r -d '' entry; do
      if [ "$entry" = "VANTREL_SLURM_CLUSTER=$tmp" ]; then
        echo "$pid"
        break
      fi
    done 2>/dev/null <"$environ"
  done
}

# Waits up to a second for the processes to end.
wait_ended() {
  local pid tries
  for pid in "$@"; do
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 10 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
  done
}

stop_cluster() {
  local status=$?
  # The jobs first, while the controller still answers: only this cluster's.
  if [ "${SLURM_CONF:-}" = "$tmp/slurm.conf" ]; then
    scancel --user="$(id -un)" >/dev/null 2>&1
    local tries=0
    while [ -n "$(squeue --noheader 2>/dev/null)" ] && [ $tries -lt 20 ]; do
      sleep 0.5
      tries=$((tries + 1))
    done
  fi
  kill "${daemons[@]}" 2>/dev/null
  wait_ended "${daemons[@]}"
  local leftover
  mapfile -t leftover < <(own_processes)
  if [ ${#leftover[@]} -gt 0 ]; then
    kill "${leftover[@]}" 2>/dev/null
    wait_ended "${leftover[@]}"
    kill -KILL "${leftover[@]}" 2>/dev/null
  fi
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

# munge, with a key of its own; a root munged wants --force.
mkdir -m 700 "$tmp/munge"
head -c 1024 /dev/urandom >"$tmp/munge/munge.key"
chmod 400 "$tmp/munge/munge.key"
socket=$tmp/munge/munge.socket
munged --foreground --force --socket="$socket" --key-file="$tmp/munge/munge.key" \
  --pid-file="$tmp/munge/munged.pid" --seed-file="$tmp/munge/munged.seed" \
  --log-file="$tmp/munged.log" 2>"$tmp/munged.err" &
daemons+=($!)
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
# Two ports free on the loopback, one per daemon.
read -r controller_port node_port < <(free_ports 2)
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
HealthCheckProgram=$tmp/healthcheck
HealthCheckInterval=5
HealthCheckNodeState=IDLE
$node_line NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=survey Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$tmp/slurm.conf
# The CPUs' times the node check reads (--proc-dir): a copy nothing changes,
# so that the other work of this shared machine never keeps a slow figure
# from being judged, and the drain below is the test's, not the machine's.
mkdir "$tmp/quiet-proc"
grep '^cpu[0-9]' /proc/stat >"$tmp/quiet-proc/stat"
# Slurm's health check, every few seconds from the start: it does nothing
# until the test asks for it by writing a baseline's name into
# healthcheck.on, and then runs the health check against that baseline.
cat >"$tmp/healthcheck" <<EOF
#!/bin/sh
[ -s "$tmp/healthcheck.on" ] || exit 0
export SLURM_CONF="$SLURM_CONF" VANTREL_SLURM_CLUSTER="$tmp" PATH="$PATH"
export VANTREL_NODE="$node" VANTREL_RECORD="$record" VANTREL_HEALTHCHECK_SETTINGS=/dev/null
# The most time the health check gives the check: this shared machine is slower than a quiet node.
export VANTREL_CHECK_SECONDS=45
export VANTREL_BASELINE="\$(cat "$tmp/healthcheck.on")"
# slurmd starts one every 5 s whether the last has ended or not: one at a
# time, so that checks side by side do not slow each other past their time.
exec flock --nonblock --conflict-exit-code 0 "$tmp/healthcheck.lock" "$healthcheck" "\$VANTREL_BASELINE" \
  --proc-dir "$tmp/quiet-proc" >>"$tmp/healthcheck.log" 2>&1
EOF
chmod 755 "$tmp/healthcheck"

slurmctld -D -i -f "$SLURM_CONF" 2>"$tmp/slurmctld.err" &
daemons+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" 2>"$tmp/slurmd.err" &
daemons+=($!)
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
  # In the background, so that a signal to this test is not held up.
  timeout "$left" sbatch --wait --nodes=1 --chdir="$tmp" --output="$tmp/$job.out" "$recipe" "$@" >"$tmp/$job.sbatch" &
  wait $!
  local status=$?
  [ $status -eq 124 ] && echo "$0: job $job did not end within $wait_seconds s of the test's start" >&2
  return $status
}

# The sockets of the CPUs this test (and so slurmd, and the survey's task,
# which Slurm leaves unbound) may use, and each CPU's interrupts.
allowed_sockets() {
  python3 -c '
import os
print(" ".join(sorted({open(f"/sys/devices/system/cpu/cpu{c}/topology/physical_package_id").read().strip()
                       for c in os.sched_getaffinity(0)}, key=int)))'
}
# The CPU of socket $1 that has served the most devices' interrupts (less
# the lines every CPU has counted on), among those allowed; none when none has.
busiest_cpu() {
  python3 - "$1" <<'PY'
import os, sys
lines = open("/proc/interrupts").read().splitlines()
cpus = [int(word[3:]) for word in lines[0].split()]
counts = dict.fromkeys(cpus, 0)
for line in lines[1:]:
    words = line.split()[1:len(cpus) + 1]
    if len(words) == len(cpus) and all(w.isdigit() for w in words) and "0" in words:
        for cpu, word in zip(cpus, words):
            counts[cpu] += int(word)
def socket(c):
    return open(f"/sys/devices/system/cpu/cpu{c}/topology/physical_package_id").read().strip()
mine = [c for c in os.sched_getaffinity(0) if c in counts and socket(c) == sys.argv[1]]
busiest = max(mine, key=lambda c: counts[c]) if len(mine) > 1 else None
print(busiest if busiest is not None and counts[busiest] > 0 else "")
PY
}
read -r -a sockets <<<"$(allowed_sockets)"
busiest_before=()
for socket in "${sockets[@]}"; do
  busiest_before+=("$(busiest_cpu "$socket")")
done

# A directory as hostile as a shell gets: relative, a leading dash, quotes,
# a glob and spaces; three runs, to name K and to stand in for three hosts
# in the baseline; a job name of the user's, which the machine files must
# carry instead of the recipe's own. The options sweep blocks up to 4 Mb,
# past the first cache levels, in seconds; the check's figures take the
# check's own plan, some ten seconds a run.
dir="-survey 'one' * \$HOME"
job_name="fleet survey"
VANTREL_RUNS=3 VANTREL_RECORD=$record SBATCH_JOB_NAME=$job_name submit good "$dir" -i -m 4 -g 1
status=$?
job_id=$(sed -n 's/^Submitted batch job //p' "$tmp/good.sbatch")
check "a good survey's job ends with status 0 (got $status)" [ "$status" -eq 0 ]
check "the job had the node to itself (the recipe asks for it)" \
  eval '[ "$(scontrol show job "$job_id" | grep -o "OverSubscribe=[A-Z]*")" = OverSubscribe=NO ]'
saved=$(cd "$tmp/$dir" 2>/dev/null && printf '%s\n' * | sort | tr '\n' ' ')
expected=$(for k in 1 2 3; do
  echo "survey-$node-$k.figures"
  for socket in "${sockets[@]}"; do
    echo "survey-$node-socket$socket-$k.machine" "survey-$node-socket$socket-$k.txt"
  done
done | tr ' ' '\n' | sort | tr '\n' ' ')
check "the survey saved exactly its node's runs, a CPU of each socket (${sockets[*]}), and its figures in '$dir' (got: $saved)" \
  [ "$saved" = "$expected" ]
check "the job's output says the node saved its runs and figures" \
  grep -q "^vantrel-survey: $node: saved 3 run(s) of each of ${#sockets[@]} socket(s) (cpu [0-9,]*) as .*, and 3 of the check figures as " "$tmp/good.out"
check "the job's output says all nodes did" grep -Fqx "vantrel-survey: all 1 node(s) saved their runs in ./$dir" "$tmp/good.out"
cpus_said=$(sed -n "s/^vantrel-survey: $node: saved .* (cpu \([0-9,]*\)) as .*/\1/p" "$tmp/good.out")
for at in "${!sockets[@]}"; do
  socket=${sockets[$at]}
  machines=("$tmp/$dir/survey-$node-socket$socket"-*.machine)
  cpu=$(sed -n 's/^cpu: //p' "${machines[0]}")
  check "socket $socket's runs name one CPU ($cpu, of $cpus_said) and the options unchanged" \
    [ "$(grep -h -e '^cpu: ' -e '^command: ' "${machines[@]}" | sed 's/^command: .*vantrel /command: vantrel /' | sort -u | tr '\n' '|')" \
    = "command: vantrel -i -m 4 -g 1|cpu: $cpu|" ]
  check "CPU $cpu is socket $socket's" [ "$(cat "/sys/devices/system/cpu/cpu$cpu/topology/physical_package_id")" = "$socket" ]
  busiest=$(busiest_cpu "$socket")
  if [ -n "$busiest" ] && [ "$busiest" = "${busiest_before[$at]}" ]; then
    check "CPU $cpu is not CPU $busiest, which served the most devices' interrupts of socket $socket before and after" \
      [ "$cpu" != "$busiest" ]
  fi
done
# Where each run came from: the host, as the system names it, and the job's
# id, name and node as Slurm gave them.
host=$(uname -n)
for machine in "$tmp/$dir"/*.machine; do
  check "$(basename "$machine") names its host ($host), and the job ($job_id, '$job_name') and node ($node)" \
    [ "$(grep -e '^host: ' -e '^slurm ' "$machine" | tr '\n' '|')" \
    = "host: $host|slurm job id: $job_id|slurm job name: $job_name|slurm node name: $node|" ]
done
# shellcheck disable=SC2034 # read by the checks given to eval
first=$tmp/$dir/survey-$node-socket${sockets[0]}
check "vantrel-report reads the runs" \
  eval '"$report" "$first-1.txt" "$first-2.txt" >"$tmp/report.txt"'
check "the report sets the two runs side by side" grep -q "^\[2\] .*survey-$node-socket${sockets[0]}-2.txt" "$tmp/report.txt"

# The fleet view of the survey, as a user looks at it afterwards. Its level
# rates come from the caches the machine files name.
# shellcheck disable=SC2034 # read by the checks given to eval
runs_seen=$((3 * ${#sockets[@]}))
check "the machine files name the node's L1d cache, which the fleet's levels need" \
  eval '[ "$(grep -l "^l1d cache: " "$tmp/$dir"/*.machine | wc -l)" -eq $runs_seen ]'
check "vantrel-report --fleet reads the survey's runs, silently" \
  eval '"$report" --fleet "$tmp/$dir"/survey-*.txt >"$tmp/fleet.txt" 2>"$tmp/fleet.err" && [ ! -s "$tmp/fleet.err" ]'
# The table's rows: between its header and the fleet's median; one per
# socket, by CPU, when the node has several.
fleet_rows=$(sed -n '/^\(host\|cpu\)  /,/^median /{/^\(host\|cpu\)  /d;/^median /d;p}' "$tmp/fleet.txt" | tr -s ' ' | cut -d' ' -f1-3)
if [ ${#sockets[@]} -eq 1 ]; then
  check "the fleet is one host, $host, with its 3 runs and an L1d read rate (got: $fleet_rows)" \
    eval '[ "$(head -n 1 "$tmp/fleet.txt")" = "Fleet of 1 host by the rates of their cache levels" ] &&
      [[ $fleet_rows =~ ^"$host 3 "[0-9]+\.[0-9][0-9]$ ]] && grep -q "^host  *runs  *L1d read " "$tmp/fleet.txt"'
else
  check "the fleet has a row for each socket's CPU (got: $fleet_rows)" \
    eval '[ "$(grep -c "^cpu " <<<"$fleet_rows")" -eq ${#sockets[@]} ]'
fi
check "vantrel-report --fleet --csv reads them too" \
  eval '"$report" --fleet --csv "$tmp/$dir"/survey-*.txt >"$tmp/fleet.csv"'
if [ ${#sockets[@]} -eq 1 ]; then
  csv_hosts=$(tail -n +2 "$tmp/fleet.csv" | cut -d, -f1,2 | sort -u | tr '\n' ' ')
  check "every fleet CSV row is $host's with its 3 runs (got: $csv_hosts)" [ "$csv_hosts" = "$host,3 " ]
  check "the fleet CSV has $host's L1d reading and writing" \
    eval 'grep -q "^$host,3,FIXsweep,L1d,reading,[0-9]" "$tmp/fleet.csv" &&
      grep -q "^$host,3,FIXsweep,L1d,writing,[0-9]" "$tmp/fleet.csv"'
fi

# Failures: the job fails, and its output names the node and the status.
failures=(
  # name|environment|expected status in the job's output|recipe arguments (| between)
  "no-benchmark|VANTREL_RECORD=$record|2|$tmp/refused|-m|1|-g|0"
  "no-program|VANTREL_RECORD=$tmp/no such vantrel-record|127|$tmp/missing|-i|-m|1|-g|0"
  "not-a-number|VANTREL_RECORD=$record|2|$tmp/not-a-number|-i|-m|x|-g|0"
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

submit control-directory "$tmp/two
lines" -i -m 1 -g 0
status=$?
check "a DIR holding a newline is refused with status 2 (got $status), nothing made" \
  eval '[ "$status" -eq 2 ] && grep -q "DIR must not hold control characters" "$tmp/control-directory.out" &&
    [ ! -e "$tmp/two
lines" ]'

# The node check's baseline, made of the survey: its directory as a
# whole, the recorded runs passed over; three runs of the figures of the
# node to itself stand in for three hosts.
check "each run saved its figures, the all-core ones among them" \
  eval '[ "$(grep -l "^all-core memory write: " "$tmp/$dir"/survey-$node-[123].figures | wc -l)" -eq 3 ]'
check "vantrel-report --fleet --baseline makes the baseline of the survey's directory" \
  eval '"$report" --fleet --baseline "$tmp/baseline" "$tmp/$dir"/survey-* >"$tmp/baseline.out"'
check "the baseline has one entry, of 3 hosts, the recorded runs passed over" \
  eval '[ "$(grep -c " figures of 3 hosts " "$tmp/baseline.out")" -eq 1 ] &&
    grep -qx "passed over $((2 * runs_seen)) files of recorded runs: .*" "$tmp/baseline.out"'
# The survey at another speed: every bandwidth times FACTOR, the latency
# divided by it.
scaled_survey() { # NAME FACTOR
  local k
  for k in 1 2 3; do
    awk -v factor="$2" '/ GB\/s$/ { $(NF - 1) *= factor } / ns$/ { $(NF - 1) /= factor } { print }' \
      "$tmp/$dir/survey-$node-$k.figures" >"$tmp/$1-$k"
  done
  "$report" --fleet --baseline "$tmp/$1-baseline" "$tmp/$1"-[123] >/dev/null
}
# This shared machine's runs vary far more than a quiet node's (a figure
# halves from one run to the next while other work runs beside it): the
# check that must pass is made against the survey ten times slower, the one
# that must drain against the survey twice as fast.
check "a baseline of the survey ten times slower" scaled_survey slow 0.1
check "and one of the survey twice as fast" scaled_survey fast 2

node_reason() { sinfo --noheader --list-reasons --nodes="$node" --format=%E 2>/dev/null; }
resume_node() {
  scontrol update nodename="$node" state=resume >/dev/null 2>&1
  wait_for node_idle
}
health() { # BASELINE: the health check by hand, as Slurm runs it
  env VANTREL_NODE="$node" VANTREL_RECORD="$record" VANTREL_HEALTHCHECK_SETTINGS=/dev/null VANTREL_CHECK_SECONDS=45 \
    "$healthcheck" "$1" --proc-dir "$tmp/quiet-proc" >>"$tmp/healthcheck-by-hand.log" 2>&1
}
# The health check runs on an idle node only: the survey's job has left it.
wait_for node_idle
health "$tmp/slow-baseline"
status=$?
check "the health check passes against a baseline it beats (exit $status)" [ "$status" -eq 0 ]
check "and leaves the node idle, with no reason" eval 'node_idle && [ -z "$(node_reason)" ]'
# Whatever that check did, the next starts from an idle node.
[ -z "$(node_reason)" ] || resume_node
health "$tmp/fast-baseline"
status=$?
check "against a baseline twice as fast it exits 1 (got $status)" [ "$status" -eq 1 ]
reason=$(node_reason)
check "and drains the node with the check's reason (sinfo -R: '$reason')" \
  eval '[[ $reason =~ ^"vantrel: "[a-z0-9\ -]+" "[0-9]+"% "(below|above)" its baseline" ]]'
check "the drained node's state says so" \
  eval '[[ "$(sinfo --noheader --nodes="$node" --format=%T)" == drain* ]]'
check "the test resumes the node" resume_node

# Slurm's HealthCheckProgram, every 5 s: asked to check against the fast
# baseline, it drains the idle node itself.
echo "$tmp/fast-baseline" >"$tmp/healthcheck.on"
drained_by_slurm() { [[ $(node_reason) == "vantrel: "* ]]; }
wait_for drained_by_slurm
check "HealthCheckProgram drains the node (sinfo -R: '$(node_reason)')" drained_by_slurm
check "its health check said why" grep -q "^vantrel-healthcheck: drained node $node: vantrel: " "$tmp/healthcheck.log"
rm -f -- "$tmp/healthcheck.on"
check "the test resumes the node again" resume_node

summary
