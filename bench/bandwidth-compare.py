#!/usr/bin/env python3
"""vantrel-bandwidth beside likwid-bench: one pinned CPU, alternating rounds, medians, ratios.

Usage: bench/bandwidth-compare.py [-n ROUNDS] [-c CPU] [-o DIR] BANDWIDTH...

Each round runs every BANDWIDTH program given (e.g. the g++ and the clang++
builds' vantrel-bandwidth) once over blocks up to 512 Mb, each followed by
likwid-bench once per kernel and working set, all under `taskset -c CPU`.
The kernels are those of the widest width the CPU has (AVX-512, else AVX,
else SSE), set beside the line of vantrel-bandwidth that does the same:

    likwid-bench kernel     vantrel-bandwidth line    block
    load_<width>            read                      the working set
    store_<width>           write                     the working set
    copy_<width>            copy                      half of it (two blocks)
    copy_mem_<width>        copy-nontemporal          half of it, main memory only
    store_mem_<width>       write-nontemporal         the working set, main memory only

Both count a copy's loads and its stores, in bytes per second (likwid-bench's
MByte/s are 10^6 bytes). The table gives, per working set and kernel, the
median rate of each over the rounds with its lowest and highest, the ratio of
the medians, and vantrel-bandwidth's bytes per estimated core cycle.
It never measures itself: both programs do, this only compares.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

WORKING_SETS = [("16kB", 16), ("512kB", 512), ("8MB", 8 * 1024), ("512MB", 512 * 1024)]
MAIN_MEMORY_KB = 512 * 1024
# (likwid-bench kernel without its width, vantrel-bandwidth operation, blocks
# the working set holds, main memory only)
KERNELS = [("load", "read", 1, False), ("store", "write", 1, False), ("copy", "copy", 2, False),
           ("copy_mem", "copy-nontemporal", 2, True), ("store_mem", "write-nontemporal", 1, True)]


def widest_likwid_width():
    flags = open("/proc/cpuinfo").read()
    if re.search(r"\bavx512f\b", flags):
        return "avx512"
    if re.search(r"\bavx\b", flags):
        return "avx"
    return "sse"


def run(command, keep, name):
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    if keep:
        with open(os.path.join(keep, name), "w") as out:
            out.write(result.stdout)
    return result.stdout


def likwid_rate(cpu, kernel, size, keep, name):
    """Bytes per second of one likwid-bench run."""
    out = run(["taskset", "-c", str(cpu), "likwid-bench", "-t", kernel, "-W", f"N:{size}:1", "-s", "1"], keep, name)
    match = re.search(r"^MByte/s:\s+([0-9.]+)", out, re.M)
    if match is None:
        raise RuntimeError(f"likwid-bench -t {kernel} printed no MByte/s:\n{out}")
    return float(match[1]) * 1e6


def bandwidth_lines(program, cpu, keep, name):
    """(operation, block_kb) -> (bytes per second, bytes per cycle) of one run."""
    out = run(["taskset", "-c", str(cpu), program, "--max-mb", "512", "--rounds", "3"], keep, name)
    lines = {}
    for line in out.splitlines():
        words = line.split()
        if len(words) == 17 and words[2] == "Kb" and words[5] == "GB/s":
            lines[(words[0], int(words[1]))] = (float(words[4]) * 1e9, float(words[15]))
    return lines


def spread(values):
    return f"{statistics.median(values) / 1e9:8.2f} [{min(values) / 1e9:.2f} {max(values) / 1e9:.2f}]"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-n", type=int, default=5, help="rounds (default 5)")
    parser.add_argument("-c", type=int, default=os.cpu_count() - 1, help="the CPU every run is pinned to")
    parser.add_argument("-o", help="keep every run's output in this directory")
    parser.add_argument("programs", nargs="+", help="vantrel-bandwidth programs to compare")
    args = parser.parse_args()
    if args.o:
        os.makedirs(args.o, exist_ok=True)
    width = widest_likwid_width()

    ours = {p: [] for p in args.programs}  # program -> [lines of each round]
    theirs = {}  # (kernel, size) -> [bytes per second]
    for round_number in range(args.n):
        for n, program in enumerate(args.programs):
            ours[program].append(bandwidth_lines(program, args.c, args.o, f"bandwidth-{n}-{round_number}.txt"))
            # likwid-bench after each program, so that every run of either
            # sits next to one of the other
            for size, kb in WORKING_SETS:
                for kernel, _, _, memory_only in KERNELS:
                    if memory_only and kb < MAIN_MEMORY_KB:
                        continue
                    name = f"{kernel}_{width}"
                    theirs.setdefault((name, size), []).append(
                        likwid_rate(args.c, name, size, args.o, f"likwid-{name}-{size}-{round_number}-{n}.txt"))
        print(f"round {round_number + 1} of {args.n} done", file=sys.stderr)

    print(f"CPU {args.c}, {args.n} rounds; rates in GB/s (10^9 bytes per second): median [lowest highest];"
          " ratio: of the medians; paired: the median [lowest highest] of each run's ratio to the likwid-bench run"
          " right after it")
    for n, program in enumerate(args.programs):
        print(f"\n{program}")
        print(f"{'set':>6} {'likwid-bench kernel':<20} {'vantrel-bandwidth':>27} {'likwid-bench':>27} {'ratio':>6}"
              f" {'paired':>21} {'bytes/cycle':>11}")
        for size, kb in WORKING_SETS:
            for kernel, operation, blocks, memory_only in KERNELS:
                if memory_only and kb < MAIN_MEMORY_KB:
                    continue
                name = f"{kernel}_{width}"
                key = (operation, kb // blocks)
                rates = [lines[key][0] for lines in ours[program] if key in lines]
                cycles = [lines[key][1] for lines in ours[program] if key in lines]
                reference = theirs[(name, size)]
                if not rates:
                    print(f"{size:>6} {name:<20} no line of {operation} at {kb // blocks} Kb")
                    continue
                ratio = statistics.median(rates) / statistics.median(reference)
                # likwid-bench's runs come in the order of the rounds, and in
                # each round one after each program
                paired = [lines[key][0] / reference[r * len(args.programs) + n]
                          for r, lines in enumerate(ours[program]) if key in lines]
                paired_text = f"{statistics.median(paired):.3f} [{min(paired):.3f} {max(paired):.3f}]"
                print(f"{size:>6} {name:<20} {spread(rates):>27} {spread(reference):>27} {ratio:6.3f}"
                      f" {paired_text:>21} {statistics.median(cycles):11.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
