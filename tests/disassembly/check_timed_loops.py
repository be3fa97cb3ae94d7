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

import argparse
import shutil
import sys

import aarch64
import ppc64
import reader
import riscv64
import s390x
import x86_64

INSTRUCTION_SETS = {isa.ELF_MACHINE: isa for isa in (x86_64, aarch64, riscv64, ppc64, s390x)}


def instruction_set(program):
    """The module for the program, or None for an instruction set without one;
    raises OSError or RuntimeError when the program cannot be read."""
    elf_class, machine = reader.elf_machine(program)
    isa = INSTRUCTION_SETS.get(machine)
    return isa if isa is not None and elf_class == 2 else None


def find_objdump(name):
    """The path of GNU objdump `name`; raises RuntimeError when there is none."""
    objdump = shutil.which(name)
    if objdump is None:
        raise RuntimeError(f"objdump not found ({name}): install binutils (for a cross target: binutils-TRIPLE)")
    if "GNU objdump" not in reader.run(objdump, "--version"):
        raise RuntimeError(f"{objdump} is not GNU objdump")
    return objdump


def arguments(description):
    """The command line of this checker and of the doctored listings'."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--objdump", default="objdump", help="GNU objdump to disassemble with")
    parser.add_argument("program", help="the vantrel executable")
    return parser.parse_args()


def read_program(isa, objdump_name, program):
    """The program's functions as lists of instructions, and its image; raises
    OSError or RuntimeError when either cannot be read."""
    objdump = find_objdump(objdump_name)
    listing = reader.functions(isa, reader.listing_text(isa, objdump, program))
    return listing, reader.Image(objdump, program)


def main():
    args = arguments(__doc__.split("\n")[0])

    try:
        isa = instruction_set(args.program)
    except (OSError, RuntimeError) as error:
        print(f"cannot read the program: {error}", file=sys.stderr)
        return 1
    if isa is None:
        _, machine = reader.elf_machine(args.program)
        known = " or ".join(module.NAME for module in INSTRUCTION_SETS.values())
        print(f"skipped: {args.program} is not a 64-bit {known} executable (ELF machine {machine})")
        return reader.SKIP

    try:
        listing, image = read_program(isa, args.objdump, args.program)
    except (OSError, RuntimeError) as error:
        print(error, file=sys.stderr)
        return 1

    lines, faults = reader.check_listing(isa, listing, image)
    for line in lines:
        print(line)
    for fault in faults:
        print(f"FAIL {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
