#!/usr/bin/env python3
# Makes a fleet of saved runs from one real run: a copy per host, named in its
# machine file, each sweep line's clock units shifted by a little noise, and
# optionally one host's lines of some block sizes slowed by a factor.
#
# Usage: bench/fleet-runs.py [--noise PCT] [--seed N] [--slow HOST:LOWEST_KB:HIGHEST_KB:FACTOR]
#                            BASE.txt OUT_DIR HOSTS
#   e.g. bench/fleet-runs.py --slow 3:65:256:0.7 runs/box-1.txt fleet 1000
# writes OUT_DIR/node0001-1.txt .. OUT_DIR/node1000-1.txt with their .machine
# files (BASE's own machine file with its host line replaced). HOST counts
# from 1. Each rate is what vantrel prints for the new whole number of clock
# units (1/91 s), so the report still reads every line's clock bounds.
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


def main():
    parser = argparse.ArgumentParser(description="Copies one saved run into a fleet of hosts.")
    parser.add_argument("--noise", type=float, default=2.0, help="each line's units vary by up to PCT percent")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--slow", action="append", default=[], help="HOST:LOWEST_KB:HIGHEST_KB:FACTOR")
    parser.add_argument("base")
    parser.add_argument("out_dir")
    parser.add_argument("hosts", type=int)
    options = parser.parse_args()

    base = Path(options.base)
    lines = base.read_text().splitlines()
    machine_path = base.with_suffix(".machine")
    machine = machine_path.read_text().splitlines() if machine_path.exists() else []
    machine = [line for line in machine if not line.startswith("host: ")]
    gigabytes = next((int(m.group(1)) for m in map(PASS_LINE.match, lines) if m), None)
    if gigabytes is None or gigabytes <= 0:
        sys.exit(f"{base}: no pass size to count clock units from")
    megabytes = gigabytes * 1024  # per sweep line
    slow = {}
    for slowing in options.slow:
        host, lowest, highest, factor = slowing.split(":")
        slow.setdefault(int(host), []).append((int(lowest), int(highest), float(factor)))

    out_dir = Path(options.out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    rng = random.Random(options.seed)
    width = max(4, len(str(options.hosts)))
    for host in range(1, options.hosts + 1):
        name = f"node{host:0{width}d}"
        text = []
        for line in lines:
            match = SWEEP_LINE.match(line)
            if not match or match.group(4) in ("Inf", "NaN"):
                text.append(line)
                continue
            units = max(1, round(megabytes * UNITS_PER_SECOND / float(match.group(4))))
            units *= 1 + rng.uniform(-options.noise, options.noise) / 100
            block_kb = int(match.group(3))
            for lowest, highest, factor in slow.get(host, []):
                if lowest <= block_kb <= highest:
                    units /= factor
            rate = rate_text(megabytes, max(1, round(units)))
            text.append(line[: match.start(4)] + rate + " Mb/s")
        (out_dir / f"{name}-1.txt").write_text("\n".join(text) + "\n")
        (out_dir / f"{name}-1.machine").write_text("\n".join([f"host: {name}"] + machine) + "\n")


if __name__ == "__main__":
    main()
