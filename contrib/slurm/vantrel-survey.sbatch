#!/usr/bin/env bash
# Surveys the nodes of a Slurm job, each node to itself: one vantrel-record per node, on one CPU of each socket, and
# the node check's figures, into a shared directory. Never lets one node's failure stop the others, and never gives
# two nodes the same file names.
#
# Usage: sbatch [SBATCH_OPTION...] vantrel-survey.sbatch DIR [VANTREL_OPTION...]
#   e.g. sbatch -N 64 vantrel-survey.sbatch /shared/survey-1
#
# Each node records VANTREL_RUNS runs on one CPU of each of its sockets,
# DIR/survey-NODE-socketP-K.txt and DIR/survey-NODE-socketP-K.machine
# (P the socket's physical_package_id, K = 1 .. VANTREL_RUNS), then saves
# as many runs of the node check's own figures, DIR/survey-NODE-K.figures;
# NODE is its Slurm node name. DIR must be a directory every node sees; it
# is made when missing, and a relative DIR is taken from the directory
# sbatch was run in. Every word after DIR goes to vantrel unchanged; with
# none, each run is vantrel-record's own plan: the sweeps and the kernels
# sized to four times the last-level cache, so that their last blocks are
# main memory, the latency from 1 Kb to main memory, the bandwidth on one
# core and on every core at once.
#
# Which CPU: on each socket, the last CPU of the socket, passing over the
# one that has served the most devices' interrupts since boot and any that
# served a tenth as many or more (/proc/interrupts, less the lines every CPU
# takes for itself: the timer, the calls between CPUs): a CPU that serves a
# disk's or a network card's interrupts measures them too.
# vantrel-record --every-socket makes that choice, and --check-figures
# makes it as the check itself does on the node later.
#
# Time: vantrel-record's plan takes about 12 minutes for three runs on a
# 15-CPU machine with a 32 Mb L3, once per socket, after half a minute of
# calibration (it prints its estimate, for every socket, when it starts;
# the estimate grows with the last-level cache); each run of the check's
# figures takes under 30 seconds. Two such sockets and the figures take
# some 26 minutes: --time below holds them with a third to spare; give
# sbatch --time for more sockets or larger caches.
#
# The environment may set:
#   VANTREL_RECORD  the vantrel-record to run (default: vantrel-record on PATH)
#   VANTREL_RUNS    runs per socket, and runs of the figures (default 3:
#                   one run can dip for several block sizes on a healthy
#                   node, and a fleet of single runs marks such a node slow)
# The job's exit status is 0 when every node saved its runs, 1 otherwise;
# the job's output names each node that failed and how. Afterwards
# `vantrel-report --fleet DIR/survey-*.txt` shows the survey, a row per node
# and socket, and the nodes (or sockets) clearly below the fleet marked;
# `vantrel-report --fleet --baseline FILE DIR/survey-*` makes the node
# check's baseline of the figures.
#
#SBATCH --job-name=vantrel-survey
#SBATCH --ntasks-per-node=1
#SBATCH --exclusive
#SBATCH --time=0:40:00
#SBATCH --no-kill
set -uo pipefail

survey=vantrel-survey

if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: sbatch [SBATCH_OPTION...] $survey.sbatch DIR [VANTREL_OPTION...]" >&2
  exit 2
fi
if [ -z "${SLURM_JOB_ID:-}" ] || [ -z "${SLURM_JOB_NODELIST:-}" ]; then
  echo "$survey: not inside a Slurm job; submit it with sbatch" >&2
  exit 2
fi
dir=$1
shift
# A newline in DIR would split a node's line in the job's output, and the
# summary could read a failed node as saved.
if [[ $dir == *[[:cntrl:]]* ]]; then
  echo "$survey: DIR must not hold control characters (a newline, a tab, an escape)" >&2
  exit 2
fi
# A directory named like an option would be read as one by vantrel-record.
[[ $dir == -* ]] && dir=./$dir

record=${VANTREL_RECORD:-vantrel-record}
runs=${VANTREL_RUNS:-3}
case $runs in
  '' | *[!0-9]* | 0*)
    echo "$survey: VANTREL_RUNS must be a positive whole number, not '$runs'" >&2
    exit 2
    ;;
esac

# What every task runs on its node. It reports on standard output one line
# that the batch step reads back: "NODE: saved ..." or "NODE: failed ...".
# Its arguments come as positional parameters, so no value is ever parsed as
# shell code. The figures are taken only after the recording saved its
# runs: a node that could not be surveyed gives the baseline nothing.
# shellcheck disable=SC2016 # expanded by the task's own shell
node_task='
  survey=$1 record=$2 runs=$3 dir=$4
  shift 4
  node=${SLURMD_NODENAME:-$(hostname -s)}
  if [ -z "$node" ] || [[ $node == */* ]]; then
    echo "$survey: node '\''$node'\'': no usable node name; nothing run" >&2
    echo "$survey: $node: failed with exit status 2"
    exit 2
  fi
  status=0
  if ! mkdir -p -- "$dir"; then
    echo "$survey: node $node: cannot make the directory $dir" >&2
    status=1
  elif ! command -v -- "$record" >/dev/null 2>&1; then
    echo "$survey: node $node: no program $record (set VANTREL_RECORD or PATH)" >&2
    status=127
  else
    "$record" --every-socket --runs "$runs" -- "$dir/survey-$node" "$@" || status=$?
    k=1
    while [ "$status" -eq 0 ] && [ "$k" -le "$runs" ]; do
      "$record" --check-figures "$dir/survey-$node-$k.figures" || status=$?
      k=$((k + 1))
    done
  fi
  if [ "$status" -eq 0 ]; then
    cpus=$(sed -n "s/^cpu: //p" "$dir/survey-$node"-socket*-1.machine | paste -sd, -)
    sockets=$(tr , "\n" <<<"$cpus" | grep -c .)
    echo "$survey: $node: saved $runs run(s) of each of $sockets socket(s) (cpu $cpus) as $dir/survey-$node-socketP-K.txt, and $runs of the check figures as $dir/survey-$node-K.figures"
  else
    echo "$survey: $node: failed with exit status $status"
  fi
  exit "$status"
'

# The tasks' lines come back through a file of this step's own, to account
# for every node, also one whose task never reported.
report=$(mktemp "${TMPDIR:-/tmp}/$survey.XXXXXX") || exit 1
trap 'rm -f -- "$report"' EXIT

nodes=${SLURM_JOB_NUM_NODES:-1}
echo "$survey: job $SLURM_JOB_ID, $nodes node(s): $SLURM_JOB_NODELIST, into $dir"
# Each task has its whole node (--whole), unbound (--cpu-bind=none): the
# run on every core needs them all, and vantrel-record pins each run itself.
srun --nodes="$nodes" --ntasks="$nodes" --ntasks-per-node=1 --whole --cpu-bind=none --kill-on-bad-exit=0 \
  bash -c "$node_task" "$survey" "$survey" "$record" "$runs" "$dir" "$@" | tee -- "$report"
srun_status=${PIPESTATUS[0]}

# Each task's own line, by node name (names hold no ": ").
declare -A outcome
while IFS= read -r line; do
  [[ $line == "$survey: "*": saved "* || $line == "$survey: "*": failed "* ]] || continue
  rest=${line#"$survey: "}
  node=${rest%%: *}
  rest=${rest#"$node: "}
  outcome[$node]=${rest%% *}
done <"$report"

mapfile -t node_names < <(scontrol show hostnames "$SLURM_JOB_NODELIST")
failed=()
for node in "${node_names[@]}"; do
  case ${outcome[$node]:-} in
    saved) ;;
    failed) failed+=("$node") ;;
    *)
      echo "$survey: $node: failed: its task never reported (the node or its step was lost)" >&2
      failed+=("$node")
      ;;
  esac
done

if [ ${#node_names[@]} -gt 0 ] && [ ${#failed[@]} -eq 0 ] && [ "$srun_status" -eq 0 ]; then
  echo "$survey: all ${#node_names[@]} node(s) saved their runs in $dir"
  exit 0
fi
echo "$survey: ${#failed[@]} of ${#node_names[@]} node(s) failed: ${failed[*]} (srun exit status $srun_status)" >&2
exit 1
