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
import command


def check(isa, listing, _image):
    return command.report(*chase.check_program(isa, listing))


if __name__ == "__main__":
    sys.exit(command.run(__doc__, check))
