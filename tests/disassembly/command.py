"""The command line every checker and doctored-listing test shares, and the
reading of the program it names.

Each script's main is one call of run(): its command line is
`[--objdump PROGRAM] PROGRAM`; the program's ELF header chooses the
instruction-set module (x86_64.py, aarch64.py, riscv64.py, ppc64.py,
s390x.py); GNU objdump for the program's target lists its functions. A
program that cannot be read exits 1 with the reason on standard error; one
of an instruction set without a module is skipped (exit 77). What the
script then checks, and how it reports each result, is below too, so that
every script prints its results alike.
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


class Unmatched(Exception):
    """A change to a listing that found no line to change."""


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


def read_program(isa, objdump_name, program):
    """The program's functions as lists of instructions, and its image; raises
    OSError or RuntimeError when either cannot be read."""
    objdump = find_objdump(objdump_name)
    listing = reader.functions(isa, reader.listing_text(isa, objdump, program))
    return listing, reader.Image(objdump, program)


def run(doc, check):
    """The script's exit status: its command line read (the first line of
    `doc` describes it), the program read, then check(isa, listing, image)."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("--objdump", default="objdump", help="GNU objdump to disassemble with")
    parser.add_argument("program", help="the executable whose timed loops are read")
    args = parser.parse_args()
    try:
        isa = instruction_set(args.program)
        if isa is None:
            _, machine = reader.elf_machine(args.program)
            known = " or ".join(module.NAME for module in INSTRUCTION_SETS.values())
            print(f"skipped: {args.program} is not a 64-bit {known} executable (ELF machine {machine})")
            return reader.SKIP
        listing, image = read_program(isa, args.objdump, args.program)
    except (OSError, RuntimeError) as error:
        print(f"cannot read the program: {error}", file=sys.stderr)
        return 1
    return check(isa, listing, image)


def report(lines, faults):
    """Prints a check's lines, then its faults; 1 when there is one, else 0."""
    for line in lines:
        print(line)
    for fault in faults:
        print(f"FAIL {fault}")
    return 1 if faults else 0


def own_listing_fails(faults):
    """Whether the program's own listing has faults, said when it has: a
    doctored listing shows a fault only when the listing it comes from has
    none."""
    if faults:
        print("FAIL the program's own listing must pass first:", *faults, sep="\n  ")
    return bool(faults)


def caught(name, wrong, found, wanted):
    """Prints whether a doctored listing's faults `found` include the one
    `wanted`; 0 when they do, else 1."""
    hits = [fault for fault in found if wanted in fault]
    if hits:
        print(f"caught {name}, {wrong}: {hits[0]}")
        return 0
    print(f"FAIL {name}, {wrong}: not caught as \"{wanted}\"; faults: {found or 'none'}")
    return 1


def cannot_doctor(name, wrong, reason):
    """Prints that a doctoring found nothing to change; the status 1."""
    print(f"FAIL {name}, {wrong}: cannot doctor the listing: {reason}")
    return 1
