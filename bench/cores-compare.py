#!/usr/bin/env python3
"""vantrel-bandwidth --cores beside likwid-bench on the same pinned cores.

For N = 1, 2, 4, 8 and every CPU, round after round, it runs
`vantrel-bandwidth --cores LIST` on the first N CPUs of likwid-bench's S0
domain, then likwid-bench with a workgroup of the same N hwthreads
(`-W S0:SIZE:N`, each thread first-touching its own part), at the L2 level's
and the main-memory level's working sets vantrel chose (SIZE = N times a
thread's working set: likwid-bench's size holds every stream of every
thread), kernels of the same width: read/load, write/store, copy/copy and
copy-nontemporal/copy_mem. Both count a copy's loads and its stores, in
10^9 bytes per second. stress-ng --stream and sysbench memory --threads run
in main memory as second opinions (neither pins its threads one to a CPU;
both only within the same CPUs, by taskset). It prints medians over the
rounds with the lowest and highest, the ratio of the medians, and the
saturation point of each (the fewest cores within 5 % of the largest).

Usage: bench/cores-compare.py [--program PATH] [--rounds N] [--counts 1,2,4,8,all]
                              [--no-second-opinions]
It uses every CPU it names: run it on an otherwise idle machine.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

SATURATION_FRACTION = 0.95
KERNEL_OF = {  # vantrel operation -> likwid-bench kernel stem
    "read": "load",
    "write": "store",
    "copy": "copy",
    "copy-nontemporal": "copy_mem",
}
SUFFIX_OF_WIDTH = {"avx512": "_avx512", "avx2": "_avx", "sse2": "_sse", "scalar": ""}
LEVELS = ("L2", "memory")
BYTES_PER_MEBIBYTE = 1048576
BYTES_PER_MEGABYTE = 1e6
BYTES_PER_GIGABYTE = 1e9
STRESS_SECONDS = 8  # shorter and stress-ng cannot tell its memory rate
SYSBENCH_SECONDS = 3


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)}: exit {done.returncode}\n{done.stderr}")
    return done.stdout


def likwid_cpus():
    """The hwthreads of likwid-bench's S0 domain, in its order."""
    for line in run(["likwid-bench", "-p"]).splitlines():
        words = line.split()
        if words[:2] == ["Tag", "S0:"]:
            return [int(word) for word in words[2:]]
    sys.exit("likwid-bench -p names no S0 domain")


def vantrel_run(program, cpus):
    """The lines of threads == len(cpus) at each level: {(level, operation): (GB/s, block Kb)}."""
    # A list of one CPU is written as a range: a bare number is a count.
    cpu_list = "%d-%d" % (cpus[0], cpus[0]) if len(cpus) == 1 else ",".join(map(str, cpus))
    out = run([program, "--cores", cpu_list, "--rounds", "3"])
    width = re.search(r"^# width: (\S+)", out, re.M).group(1)
    results = {}
    for line in out.splitlines():
        words = line.split()
        if len(words) > 6 and words[0] == "cores" and int(words[1]) == len(cpus) and words[2] in LEVELS:
            results[(words[2], words[3])] = (float(words[7]), int(words[4]))
    return width, results


def likwid_rate(kernel, cpus, size_kb):
    out = run(["likwid-bench", "-t", kernel, "-W", "S0:%dkB:%d" % (size_kb, len(cpus))])
    return float(re.search(r"^MByte/s:\s+([0-9.]+)", out, re.M).group(1)) * BYTES_PER_MEGABYTE / BYTES_PER_GIGABYTE


def stress_rate(cpus):
    cpu_list = ",".join(map(str, cpus))
    out = subprocess.run(["stress-ng", "--stream", str(len(cpus)), "--taskset", cpu_list, "-t", str(STRESS_SECONDS)],
                         capture_output=True, text=True, check=False)
    rates = re.findall(r"memory rate: ([0-9.]+) MB read/sec, ([0-9.]+) MB write/sec", out.stdout + out.stderr)
    return sum(float(r) + float(w) for r, w in rates) * BYTES_PER_MEGABYTE / BYTES_PER_GIGABYTE if rates else None


def sysbench_rate(cpus, block_kb):
    """sysbench takes blocks of a power of two: the first at least `block_kb`."""
    power_kb = 1 << (block_kb - 1).bit_length()
    out = subprocess.run(["taskset", "-c", ",".join(map(str, cpus)), "sysbench", "memory",
                          "--threads=%d" % len(cpus), "--memory-block-size=%dK" % power_kb,
                          "--memory-total-size=100000G", "--memory-oper=read", "--time=%d" % SYSBENCH_SECONDS,
                          "run"], capture_output=True, text=True, check=False)
    found = re.search(r"\(([0-9.]+) MiB/sec\)", out.stdout)
    return float(found.group(1)) * BYTES_PER_MEBIBYTE / BYTES_PER_GIGABYTE if found else None


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def text_of(figures):
    return "%8.2f [%.2f %.2f]" % figures if figures else "%8s" % "-"


def saturation(counts, medians):
    largest = max(medians)
    for count, median in zip(counts, medians):
        if median >= SATURATION_FRACTION * largest:
            return count
    return counts[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default="build/src/vantrel-bandwidth")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--counts", default="1,2,4,8,all")
    parser.add_argument("--no-second-opinions", action="store_true")
    options = parser.parse_args()

    cpus = likwid_cpus()
    counts = sorted({len(cpus) if c == "all" else min(int(c), len(cpus)) for c in options.counts.split(",")})
    print("# load before: %s" % " ".join("%.2f" % load for load in os.getloadavg()))
    vantrel, likwid, stress, sysbench = {}, {}, {}, {}
    width = None
    for round_number in range(options.rounds):
        for count in counts:
            chosen = cpus[:count]
            width, results = vantrel_run(options.program, chosen)
            for (level, operation), (rate, block_kb) in results.items():
                if operation not in KERNEL_OF or (operation == "copy-nontemporal" and level != "memory"):
                    continue
                vantrel.setdefault((level, operation, count), []).append(rate)
                # A thread's working set: a copy's two blocks, one block else.
                working_kb = block_kb * (2 if operation.startswith("copy") else 1)
                kernel = KERNEL_OF[operation] + SUFFIX_OF_WIDTH[width]
                likwid.setdefault((level, operation, count), []).append(
                    likwid_rate(kernel, chosen, count * working_kb))
            if not options.no_second_opinions:
                memory_kb = results[("memory", "read")][1]
                stress.setdefault(count, []).append(stress_rate(chosen))
                sysbench.setdefault(count, []).append(sysbench_rate(chosen, memory_kb))
        print("# round %d of %d done" % (round_number + 1, options.rounds), file=sys.stderr)
    print("# load after: %s" % " ".join("%.2f" % load for load in os.getloadavg()))
    print("# width %s; GB/s = 10^9 bytes/s; median [lowest highest] of %d rounds; ratio = vantrel / likwid-bench"
          % (width, options.rounds))
    print("%-7s %-17s %5s %27s %27s %7s %27s %27s" % ("level", "operation", "cores", "vantrel-bandwidth",
                                                   "likwid-bench", "ratio", "stress-ng --stream",
                                                   "sysbench memory read"))
    for level in LEVELS:
        for operation in KERNEL_OF:
            for count in counts:
                key = (level, operation, count)
                if key not in vantrel:
                    continue
                ours, theirs = summary(vantrel[key]), summary(likwid[key])
                second = level == "memory" and operation == "read"
                print("%-7s %-17s %5d %27s %27s %7.3f %27s %27s" % (
                    level, operation, count, text_of(ours), text_of(theirs), ours[0] / theirs[0],
                    text_of(summary(stress.get(count, []))) if second else "",
                    text_of(summary(sysbench.get(count, []))) if second else ""))
    print("# saturation (fewest cores within 5 % of the largest median): vantrel / likwid-bench")
    for level in LEVELS:
        for operation in KERNEL_OF:
            present = [c for c in counts if (level, operation, c) in vantrel]
            if present:
                ours = [summary(vantrel[(level, operation, c)])[0] for c in present]
                theirs = [summary(likwid[(level, operation, c)])[0] for c in present]
                print("# %-7s %-17s %d / %d cores" % (level, operation, saturation(present, ours),
                                                       saturation(present, theirs)))


if __name__ == "__main__":
    main()
