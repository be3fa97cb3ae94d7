#!/usr/bin/env python3
# How often vantrel-report --fleet marks a healthy host slow, and how often it
# finds a truly slow one, over fleets that bench/fleet-runs.py makes with runs
# that dip as runs on a shared machine do: one run per host against several.
#
# Usage: bench/fleet-noise.py [--report VANTREL_REPORT] [--hosts 12,100] [--runs 1,3]
#                             [--seeds N] [--dip-chance P] [--slow-blocks LOWEST_KB:HIGHEST_KB]
#                             [--slow-level L2] [--slow-factor F] BASE.txt
#   e.g. bench/fleet-noise.py --seeds 10 tests/report/fixtures/long-1.txt
# For every fleet size, runs per host and seed it makes a fleet in which host
# 2 runs at F of the others' rate over the blocks given (a real fault at that
# level) and every run of every host dips with probability P, reads the
# fleet's CSV and counts, over the seeds: the healthy hosts marked slow at
# any level, the fleets with at least one, and the slowed host's rates at
# its level that were marked slow (the recall), with the fleets in which it
# was marked at that level at all.
import argparse
import csv
import io
import subprocess
import sys
import tempfile
from pathlib import Path

SLOW_HOST = 2


def numbers(text):
    return [int(part) for part in text.split(",")]


def run(name, command):
    # Its standard output; a failure ends the measurement with the command's own message.
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{name} failed (exit {done.returncode}): {done.stderr.strip()}")
    return done.stdout


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description="False marks and recall of the fleet view over noisy fleets.")
    parser.add_argument("--report", default=str(here.parent / "build/src/vantrel-report"))
    parser.add_argument("--hosts", type=numbers, default=[12, 100], help="fleet sizes, comma-separated")
    parser.add_argument("--runs", type=numbers, default=[1, 3], help="runs per host, comma-separated")
    parser.add_argument("--seeds", type=int, default=10)
    parser.add_argument("--dip-chance", type=float, default=0.3)
    parser.add_argument("--noise", type=float, default=2.0, help="each line's jitter, percent")
    parser.add_argument("--slow-blocks", default="65:256", help="LOWEST_KB:HIGHEST_KB of the slowed host")
    parser.add_argument("--slow-level", default="L2", help="the level those blocks lie in")
    parser.add_argument("--slow-factor", type=float, default=0.8)
    parser.add_argument("base")
    options = parser.parse_args()
    if not Path(options.report).is_file():
        sys.exit(f"{options.report}: no vantrel-report there (build it, or name it with --report)")
    if not Path(options.base).is_file():
        sys.exit(f"{options.base}: no saved run there")
    if options.seeds < 1 or min(options.hosts) < 3 or min(options.runs) < 1:
        sys.exit("--seeds and --runs must be at least 1, and --hosts at least 3 (the fleet view's least)")

    print(f"dip chance per run {options.dip_chance}, host {SLOW_HOST} at {options.slow_factor} "
          f"over {options.slow_blocks} Kb ({options.slow_level}), {options.seeds} seeds per row")
    header = ("hosts", "runs/host", "healthy marked slow", "of healthy", "fleets with one",
              "slow host found", "its rates found")
    print("%6s %10s %20s %11s %16s %16s %16s" % header)
    with tempfile.TemporaryDirectory() as work:
        for hosts in options.hosts:
            for runs in options.runs:
                false_marks = 0
                fleets_with_false_mark = 0
                slow_found = 0
                slow_rates = 0
                slow_rates_found = 0
                for seed in range(1, options.seeds + 1):
                    fleet = Path(work) / f"{hosts}-{runs}-{seed}"
                    run("fleet-runs.py", [sys.executable, str(here / "fleet-runs.py"), "--seed", str(seed),
                                    "--noise", str(options.noise), "--runs", str(runs),
                                    "--dip-chance", str(options.dip_chance),
                                    "--slow", f"{SLOW_HOST}:{options.slow_blocks}:{options.slow_factor}",
                                    options.base, str(fleet), str(hosts)])
                    inputs = sorted(str(path) for path in fleet.glob("*.txt"))
                    table = run(options.report, [options.report, "--fleet", "--csv", *inputs])
                    marked = set()
                    found = 0
                    width = max(4, len(str(hosts)))
                    slow_name = f"node{SLOW_HOST:0{width}d}"
                    for row in csv.DictReader(io.StringIO(table)):
                        if row["host"] == slow_name:
                            if row["level"] == options.slow_level:
                                slow_rates += 1
                                found += row["slow"] == "yes"
                        elif row["slow"] == "yes":
                            marked.add(row["host"])
                    false_marks += len(marked)
                    fleets_with_false_mark += bool(marked)
                    slow_found += found > 0
                    slow_rates_found += found
                healthy = (hosts - 1) * options.seeds
                print("%6d %10d %20s %10.1f%% %16s %16s %16s" % (
                    hosts, runs, f"{false_marks} ({false_marks / options.seeds:.2f}/fleet)",
                    100 * false_marks / healthy, f"{fleets_with_false_mark} of {options.seeds}",
                    f"{slow_found} of {options.seeds}",
                    f"{slow_rates_found} of {slow_rates}" if slow_rates else "-"))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
