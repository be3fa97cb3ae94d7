#!/usr/bin/env python3
"""Proves, from the built vantrel-bandwidth's machine code, what every timed loop does.

Usage: check_wide_loops.py [--objdump PROGRAM] VANTREL_BANDWIDTH

The executable's ELF header chooses the instruction set, as for
check_timed_loops.py; wide.py checks every loop of every width the program
holds there.

Exit status: 0 when every loop is as required, 1 when one is not or the
program cannot be read, 77 (a skip) for an instruction set without a module.
"""

import sys

import command
import wide


def check(isa, listing, _image):
    return command.report(*wide.check_listing(isa, listing))


if __name__ == "__main__":
    sys.exit(command.run(__doc__, check))
