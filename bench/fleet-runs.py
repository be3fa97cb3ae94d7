#!/usr/bin/env python3
# Makes a fleet of saved runs from one real run: copies per host, named in
# their machine files, each sweep line's clock units shifted by a little
# noise, some runs dipping for several block sizes as a run on a shared
# machine does, and optionally one host's lines of some block sizes slowed.
#
# Usage: bench/fleet-runs.py [--noise PCT] [--seed N] [--runs N]
#                            [--dip-chance P] [--dip-depth LOW:HIGH] [--dip-blocks LOW:HIGH]
#                            [--slow HOST:LOWEST_KB:HIGHEST_KB:FACTOR] BASE.txt OUT_DIR HOSTS
#   e.g. bench/fleet-runs.py --runs 3 --dip-chance 0.3 --slow 3:65:256:0.7 runs/box-1.txt fleet 1000
# writes OUT_DIR/node0001-1.txt .. OUT_DIR/node1000-3.txt with their .machine
# files (BASE's own machine file with its host line replaced). HOST counts
# from 1. A run dips with probability P: one of its sweeps (FIXsweep or
# REALsweep, writing or reading) runs LOW to HIGH percent slower, drawn per
# line, over a stretch of LOW to HIGH consecutive block sizes, while its
# machine file says nothing of it. Each rate is what vantrel prints for the
# new whole number of clock units (1/91 s), so the report still reads every
# line's clock bounds.
import argparse
import random
import re
import sys
from fractions import Fraction
from pathlib import Path

UNITS_PER_SECOND = 91
SWEEP_LINE = re.compile(r"^(INTEGER|FL-POINT) \| (WRITING|READING) +(\d+) Kb block: (\S+) Mb/s$")
PASS_LINE = re.compile(r"^(\d+)Gb per pass mode$")


def rate_text(megabytes, units):
    # Two decimals, rounded half to even as the C library prints an exact value.
    rate = Fraction(megabytes * UNITS_PER_SECOND, units)
    hundredths = round(rate * 100)
    return f"{hundredths // 100}.{hundredths % 100:02d}"


def span(text):
    low, high = (float(part) for part in text.split(":"))
    if not 0 <= low <= high:
        raise argparse.ArgumentTypeError(f"{text}: not LOW:HIGH with 0 <= LOW <= HIGH")
    return low, high


def sweeps_of(lines):
    # The line numbers of each sweep (benchmark and operation) in block order.
    sweeps = {}
    for number, line in enumerate(lines):
        match = SWEEP_LINE.match(line)
        if match and match.group(4) not in ("Inf", "NaN"):
            sweeps.setdefault((match.group(1), match.group(2)), []).append(number)
    return list(sweeps.values())


def dip_of(rng, sweeps, options):
    # The line numbers of one run's dip with each one's factor on its rate,
    # or none when the run does not dip.
    if not sweeps or rng.random() >= options.dip_chance:
        return {}
    sweep = rng.choice(sweeps)
    length = min(len(sweep), rng.randint(int(options.dip_blocks[0]), int(options.dip_blocks[1])))
    start = rng.randint(0, len(sweep) - length)
    return {number: 1 - rng.uniform(*options.dip_depth) / 100 for number in sweep[start : start + length]}


def main():
    parser = argparse.ArgumentParser(description="Copies one saved run into a fleet of hosts.")
    parser.add_argument("--noise", type=float, default=2.0, help="each line's units vary by up to PCT percent")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--slow", action="append", default=[], help="HOST:LOWEST_KB:HIGHEST_KB:FACTOR")
    parser.add_argument("--runs", type=int, default=1, help="runs per host")
    parser.add_argument("--dip-chance", type=float, default=0.0, help="the probability that a run dips")
    parser.add_argument("--dip-depth", type=span, default=(25, 44), help="LOW:HIGH percent slower in a dip")
    parser.add_argument("--dip-blocks", type=span, default=(3, 6), help="LOW:HIGH block sizes a dip lasts")
    parser.add_argument("base")
    parser.add_argument("out_dir")
    parser.add_argument("hosts", type=int)
    options = parser.parse_args()

    base = Path(options.base)
    machine_path = base.with_suffix(".machine")
    try:
        lines = base.read_text().splitlines()
        machine = machine_path.read_text().splitlines() if machine_path.exists() else []
    except (OSError, UnicodeDecodeError) as error:
        sys.exit(f"{base}: cannot be read: {error}")
    machine = [line for line in machine if not line.startswith("host: ")]
    gigabytes = next((int(m.group(1)) for m in map(PASS_LINE.match, lines) if m), None)
    if gigabytes is None or gigabytes <= 0:
        sys.exit(f"{base}: no pass size to count clock units from")
    megabytes = gigabytes * 1024  # per sweep line
    slow = {}
    for slowing in options.slow:
        host, lowest, highest, factor = slowing.split(":")
        slow.setdefault(int(host), []).append((int(lowest), int(highest), float(factor)))

    if options.runs < 1 or not 0 <= options.dip_chance <= 1 or options.dip_depth[1] >= 100:
        sys.exit("--runs must be at least 1, --dip-chance from 0 to 1, --dip-depth under 100")
    sweeps = sweeps_of(lines)

    out_dir = Path(options.out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    rng = random.Random(options.seed)
    # The dips draw from a stream of their own, so that a fleet without them
    # is the same fleet as before they existed.
    dip_rng = random.Random(f"dips {options.seed}")
    width = max(4, len(str(options.hosts)))
    for host in range(1, options.hosts + 1):
        name = f"node{host:0{width}d}"
        for run in range(1, options.runs + 1):
            dip = dip_of(dip_rng, sweeps, options)
            text = []
            for number, line in enumerate(lines):
                match = SWEEP_LINE.match(line)
                if not match or match.group(4) in ("Inf", "NaN"):
                    text.append(line)
                    continue
                units = max(1, round(megabytes * UNITS_PER_SECOND / float(match.group(4))))
                units *= 1 + rng.uniform(-options.noise, options.noise) / 100
                units /= dip.get(number, 1)
                block_kb = int(match.group(3))
                for lowest, highest, factor in slow.get(host, []):
                    if lowest <= block_kb <= highest:
                        units /= factor
                rate = rate_text(megabytes, max(1, round(units)))
                text.append(line[: match.start(4)] + rate + " Mb/s")
            (out_dir / f"{name}-{run}.txt").write_text("\n".join(text) + "\n")
            (out_dir / f"{name}-{run}.machine").write_text("\n".join([f"host: {name}"] + machine) + "\n")


if __name__ == "__main__":
    main()
