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

import check_timed_loops
import reader
import wide


def read_listing(program, objdump):
    """(isa, listing) of the program, or an exit status and its message."""
    try:
        isa = check_timed_loops.instruction_set(program)
    except (OSError, RuntimeError) as error:
        return None, None, 1, f"cannot read the program: {error}"
    if isa is None:
        return None, None, reader.SKIP, f"skipped: {program} is of no instruction set with a module here"
    try:
        listing, _ = check_timed_loops.read_program(isa, objdump, program)
    except (OSError, RuntimeError) as error:
        return None, None, 1, str(error)
    return isa, listing, 0, ""


def main():
    args = check_timed_loops.arguments(__doc__.split("\n")[0])
    isa, listing, status, message = read_listing(args.program, args.objdump)
    if isa is None:
        print(message, file=sys.stderr if status == 1 else sys.stdout)
        return status
    lines, faults = wide.check_listing(isa, listing)
    for line in lines:
        print(line)
    for fault in faults:
        print(f"FAIL {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
