#!/usr/bin/env python3
# How often vantrel-report calls the same build faster or slower, and how
# often it finds a real slowdown, for runs of one build recorded one after
# another on one CPU: as alternated pairs, and as groups from two sittings,
# whose bands are widened by the drift their references measured or by the
# fixed allowance.
#
# Usage: bench/report-verdicts.py [--report VANTREL_REPORT] [--slowdown F] [--apart-gap G] DIR
#        bench/report-verdicts.py --record N [--cpu C] [--vantrel V] DIR -- VANTREL_OPTIONS
#        bench/report-verdicts.py --sittings S [--pause SECONDS] [--cpu C] [--recorder R] DIR -- VANTREL_OPTIONS
#   e.g. bench/report-verdicts.py --record 48 --cpu 3 runs -- -ie -g 8 -m 64
#        bench/report-verdicts.py --sittings 10 --pause 90 --cpu 13 runs -- -ie -g 8 -m 64
#        bench/report-verdicts.py runs
# With --record it first runs V (build/src/vantrel) N times pinned to CPU C,
# saving run-K.txt and a machine file of its date beside each (no reference).
# With --sittings it runs R (build/src/vantrel-record) S times, SECONDS
# apart, each recording --pairs runs on CPU C with their machine files and
# references, saved as run-K.txt in the order recorded. Then from the runs
# run-1.txt, run-2.txt, ... in DIR:
# - alternated: each 2 x P runs in turn are P pairs (--pairs, 3), the odd ones side a
#   (NAME-a-K.txt) and the even ones side b (NAME-b-K.txt), compared with
#   --repeats=P as vantrel-record --alternate would have saved them;
# - apart: each P runs are a group (with --sittings, a sitting), compared
#   with every group at least G after it (--apart-gap, 2; 1 for sittings):
#   once with their machine files as recorded, the reference lines that
#   measure the drift included, and once without them, for the fixed
#   allowance.
# Each is counted as it is (A/A: every verdict beyond the noise is false)
# and with side b slowed by F (0.85: 15% slower): its lines' clock units
# divided by F, so each slowed rate is one vantrel could have printed; its
# reference, which measured the machine, is left as it was.
# The load average before and after is printed with the figures.
import argparse
import csv
import io
import re
import shutil
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timezone
from pathlib import Path

VERDICT = re.compile(r"faster in (\d+) rows?, slower in (\d+), within the noise in (\d+)")
RATE = re.compile(r"(:\s+)(\d+\.\d\d)( Mb/s)")


def run(name, command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{name} failed (exit {done.returncode}): {done.stderr.strip()}")
    return done.stdout


def record(directory, count, cpu, vantrel, options):
    directory.mkdir(parents=True, exist_ok=True)
    for number in range(1, count + 1):
        date = datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        output = run("vantrel", ["taskset", "-c", str(cpu), vantrel, *options])
        (directory / f"run-{number}.txt").write_text(output)
        (directory / f"run-{number}.machine").write_text(
            f"cpu: {cpu}\ndate: {date}\ncommand: vantrel {' '.join(options)}\n")
        print(f"recorded run {number} of {count}", file=sys.stderr)


def record_sittings(directory, sittings, per_sitting, pause, cpu, recorder, options):
    directory.mkdir(parents=True, exist_ok=True)
    number = 0
    for sitting in range(1, sittings + 1):
        if sitting > 1:
            time.sleep(pause)
        name = directory / f"sitting-{sitting}"
        run(f"vantrel-record (sitting {sitting})",
            [recorder, "--runs", str(per_sitting), "--cpu", str(cpu), str(name), "--", *options])
        for k in range(1, per_sitting + 1):
            number += 1
            for suffix in (".txt", ".machine"):
                Path(f"{name}-{k}{suffix}").rename(directory / f"run-{number}{suffix}")
        print(f"recorded sitting {sitting} of {sittings}; load average {load_average()}", file=sys.stderr)


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def slowed(report, path, factor):
    # The run's text with every timed line's units divided by the factor;
    # an average, which has no units of its own, scaled by it.
    rows = list(csv.DictReader(io.StringIO(run("vantrel-report --csv", [report, "--csv", str(path)]))))
    lines = path.read_text().splitlines(keepends=True)
    at = 0
    for index, line in enumerate(lines):
        found = RATE.search(line)
        if not found:
            continue
        rate = float(found.group(2))
        row = rows[at] if at < len(rows) else None
        at += 1
        if row is None or row["rate_mb_per_s"] != found.group(2):
            sys.exit(f"{path}: line {index + 1} is not the CSV's row {at}")
        units = int(row["clock_units"]) if row["clock_units"] else 0
        new = rate * units / round(units / factor) if units else rate * factor
        lines[index] = line[:found.start(2)] + f"{new:.2f}" + line[found.end(2):]
    return "".join(lines)


def place(source, target, report, factor, references=True):
    target.write_text(slowed(report, source, factor) if factor != 1 else source.read_text())
    machine = source.with_suffix(".machine").read_text()
    if not references:
        machine = "".join(line for line in machine.splitlines(keepends=True) if not line.startswith("reference: "))
    target.with_suffix(".machine").write_text(machine)


def references_of(runs):
    return sum(1 for path in runs if "\nreference: l1d" in "\n" + path.with_suffix(".machine").read_text())


def verdicts(report, paths, apart_only=False):
    # The verdict line's counts; for groups meant to be apart, none when the
    # report did not find them recorded apart (a pause too short for it).
    text = run("vantrel-report", [report, f"--repeats={len(paths) // 2}", *map(str, paths)])
    found = VERDICT.search(text)
    if not found:
        sys.exit("vantrel-report gave no verdict line")
    if apart_only and "; recorded apart (" not in text:
        return None
    return [int(part) for part in found.groups()]


def alternated(report, runs, factor, work, per_side):
    counts = []
    for first in range(0, len(runs) - 2 * per_side + 1, 2 * per_side):
        paths_a, paths_b = [], []
        for pair in range(per_side):
            a = work / f"alt{first}-a-{pair + 1}.txt"
            b = work / f"alt{first}-b-{pair + 1}.txt"
            place(runs[first + 2 * pair], a, report, 1)
            place(runs[first + 2 * pair + 1], b, report, factor)
            paths_a.append(a)
            paths_b.append(b)
        counts.append(verdicts(report, paths_a + paths_b))
    return counts


def apart(report, runs, factor, work, per_side, gap, references):
    counts = []
    groups = [runs[at:at + per_side] for at in range(0, len(runs) - per_side + 1, per_side)]
    for index in range(len(groups)):
        for later in range(index + gap, len(groups)):
            paths = []
            for side, group in (("a", groups[index]), ("b", groups[later])):
                for number, source in enumerate(group):
                    target = work / f"sit{index}-{later}{side}{number + 1}.txt"
                    place(source, target, report, factor if side == "b" else 1, references)
                    paths.append(target)
            counts.append(verdicts(report, paths, True))
    if None in counts:
        print(f"  ({counts.count(None)} of {len(counts)} comparisons not recorded apart, left out)")
    return [count for count in counts if count is not None]


def summary(name, counts, slowdown):
    rows = sum(sum(count) for count in counts)
    faster = sum(count[0] for count in counts)
    slower = sum(count[1] for count in counts)
    if slowdown:
        print(f"{name}: slower in {slower} of {rows} rows ({100 * slower / rows:.1f}%), "
              f"faster in {faster}, over {len(counts)} comparisons; per comparison {[c[1] for c in counts]}")
    else:
        print(f"{name}: {faster + slower} of {rows} rows faster or slower ({100 * (faster + slower) / rows:.1f}%), "
              f"over {len(counts)} comparisons; per comparison {[c[0] + c[1] for c in counts]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--report", default=None)
    parser.add_argument("--slowdown", type=float, default=0.85)
    parser.add_argument("--record", type=int, default=0)
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--cpu", type=int, default=0)
    parser.add_argument("--vantrel", default=None)
    parser.add_argument("--sittings", type=int, default=0)
    parser.add_argument("--pause", type=float, default=90)
    parser.add_argument("--recorder", default=None)
    parser.add_argument("--apart-gap", type=int, default=None)
    parser.add_argument("directory", type=Path)
    parser.add_argument("options", nargs="*")
    arguments = parser.parse_args()
    top = Path(__file__).resolve().parent.parent
    built = top / "build" / "src"
    report = arguments.report or (str(built / "vantrel-report") if (built / "vantrel-report").exists()
                                  else "vantrel-report")
    if arguments.record:
        record(arguments.directory, arguments.record, arguments.cpu,
               arguments.vantrel or str(built / "vantrel"), arguments.options)
    if arguments.sittings:
        record_sittings(arguments.directory, arguments.sittings, arguments.pairs, arguments.pause, arguments.cpu,
                        arguments.recorder or str(built / "vantrel-record"), arguments.options)
    gap = arguments.apart_gap or (1 if arguments.sittings else 2)
    runs = sorted(arguments.directory.glob("run-*.txt"), key=lambda path: int(path.stem.split("-")[1]))
    per_side = arguments.pairs
    if len(runs) < 2 * per_side:
        sys.exit(f"{arguments.directory}: needs {2 * per_side} runs or more (run-1.txt, ...)")
    with tempfile.TemporaryDirectory() as name:
        work = Path(name)
        print(f"load average {load_average()}; {len(runs)} runs, {references_of(runs)} with a reference")
        summary("alternated, A/A", alternated(report, runs, 1, work, per_side), False)
        summary(f"alternated, side b at {arguments.slowdown}", alternated(report, runs, arguments.slowdown, work, per_side), True)
        for name, references in (("measured drift", True), ("fixed allowance", False)):
            summary(f"apart, {name}, A/A", apart(report, runs, 1, work, per_side, gap, references), False)
            summary(f"apart, {name}, side b at {arguments.slowdown}",
                    apart(report, runs, arguments.slowdown, work, per_side, gap, references), True)
        print(f"load average {load_average()}")


if __name__ == "__main__":
    main()
