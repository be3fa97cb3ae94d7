#!/usr/bin/env python3
"""Proves, from vantrel-latency's machine code, that its timed loop is a chase.

Usage: check_chase.py [--objdump PROGRAM] VANTREL-LATENCY

The chase's loop must be a chain of loads, each through the register the
load before it wrote, with no other memory access and no prefetch (chase.py
says what the chain must be; reader.py and the instruction-set modules read
the code). Exit status as for check_timed_loops.py: 0, 1, or 77 (a skip).
"""

import sys

import chase
import check_timed_loops
import reader


def main():
    args = check_timed_loops.arguments(__doc__.split("\n")[0])
    try:
        isa = check_timed_loops.instruction_set(args.program)
        if isa is None:
            print(f"skipped: no instruction-set module for {args.program}")
            return reader.SKIP
        listing, _ = check_timed_loops.read_program(isa, args.objdump, args.program)
    except (OSError, RuntimeError) as error:
        print(error, file=sys.stderr)
        return 1
    lines, faults = chase.check_program(isa, listing)
    for line in lines:
        print(line)
    for fault in faults:
        print(f"FAIL {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
