#!/usr/bin/env python3
"""Proves, from the built executable's machine code, what every timed loop does.

Usage: check_timed_loops.py [--objdump PROGRAM] VANTREL

The executable's ELF header chooses the instruction set: x86_64.py,
aarch64.py, riscv64.py, ppc64.py or s390x.py reads its instructions,
reader.py follows them and compares every step with what the loop must do.
The disassembler is GNU objdump for the executable's target
(s390x-linux-gnu-objdump for an s390x program).

Exit status: 0 when every function is as required, 1 when one is not or the
program cannot be read, 77 (a skip) when the executable is of an instruction
set without a module here.
"""

import sys

import command
import reader


def check(isa, listing, image):
    return command.report(*reader.check_listing(isa, listing, image))


if __name__ == "__main__":
    sys.exit(command.run(__doc__, check))
