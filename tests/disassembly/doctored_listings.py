#!/usr/bin/env python3
"""Shows that the timed-loop proof fails where the machine code is wrong.

Usage: doctored_listings.py [--objdump PROGRAM] VANTREL

Takes the built program's own listing, which must pass, and changes one
function at a time as a compiler might have built it wrongly: a wrong width
or register class, a missing, extra or reordered access, a fused
multiply-add, a vector or multiple-register access, a prefetch, a
memory-to-memory move, a call, a wrong offset, the scalar read twice or
from other memory. Each changed listing must fail with the fault it shows.
Never writes the program or its listing back.

Exit status: 0 when every doctored listing is caught, 1 when one is not or
the program cannot be read, 77 (a skip) as for check_timed_loops.py.
"""

import re
import sys

import command
import reader
from command import Unmatched


# Changes to a function's lines [(address, text)]: each acts on the first
# line whose text matches `pattern`, and fails when there is none, so that a
# compiler's new layout shows up as an error instead of a case that tests
# nothing.
def first(lines, pattern):
    for n, (_, text) in enumerate(lines):
        if re.search(pattern, text):
            return n
    raise Unmatched(f"no line matches {pattern!r}")


def sub(pattern, replacement):
    def change(lines):
        n = first(lines, pattern)
        lines[n] = (lines[n][0], re.sub(pattern, replacement, lines[n][1]))
    return change


def drop(pattern):
    def change(lines):
        n = first(lines, pattern)
        lines[n] = (lines[n][0], "nop")
    return change


def swap_next(pattern):
    """Swaps the first two lines that match."""
    def change(lines):
        a = first(lines, pattern)
        b = a + 1 + first(lines[a + 1:], pattern)
        lines[a], lines[b] = (lines[a][0], lines[b][1]), (lines[b][0], lines[a][1])
    return change


def insert_after(pattern, text):
    """Inserts text after the first line that matches; {0}, {1}... in it are
    the pattern's groups in that line."""
    def change(lines):
        n = first(lines, pattern)
        groups = re.search(pattern, lines[n][1]).groups()
        # An address between two instructions: only its order matters.
        lines.insert(n + 1, (lines[n][0] + 1, text.format(*groups)))
    return change


def duplicate(pattern):
    def change(lines):
        n = first(lines, pattern)
        lines.insert(n + 1, (lines[n][0] + 1, lines[n][1]))
    return change


def walk_further(load_pattern, advance, bound_test=r"^cmp\s"):
    """Moves the pointer a step walks by a little more, just before the step's
    bound is tested: the pointer is the base of the first load."""
    def change(lines):
        n = first(lines, load_pattern)
        pointer = re.search(load_pattern, lines[n][1]).group(1)
        m = n + 1 + first(lines[n + 1:], bound_test)
        lines.insert(m, (lines[m - 1][0] + 1, advance.format(pointer=pointer)))
    return change


def add_to_number(pattern, amount, base=10):
    """Adds amount to the number the pattern's one group matches, in the first
    line that matches: an address or an offset moved to other memory."""
    def change(lines):
        n = first(lines, pattern)
        match = re.search(pattern, lines[n][1])
        number = int(match[1], base) + amount
        text = f"{number:x}" if base == 16 else str(number)
        lines[n] = (lines[n][0], lines[n][1][:match.start(1)] + text + lines[n][1][match.end(1):])
    return change


def both(*changes):
    def change(lines):
        for one in changes:
            one(lines)
    return change


# A step walked by a pointer may move it on after its first access, and
# then reach the rest below it: block+0x8 is at -0xf8 from block+0x100.
next_offset = {"0x8": "0xc", "-0xf8": "-0xf4", "8": "12", "-248": "-244"}

# (function title, what is wrong, change, words the fault must contain)
X86_64 = [
    ("fix_write_passes", "an 8-byte zero store", sub(r"^movl(\s+\$0x0,(?:0x4|-0xfc)\()", r"movq\1"),
     "an 8-byte store of the immediate 0 to block+0x4"),
    ("fix_write_passes", "a wrong offset",
     sub(r"^(movl\s+\$0x0,)(0x8|-0xf8)\(", lambda m: m[1] + next_offset[m[2]] + "("),
     "expected a 4-byte store of the immediate 0 to block+0x8"),
    ("fix_add_passes", "a missing store", drop(r"^mov\s+%e\w+,0x8\("), "31 stores, expected 32"),
    ("real_read_passes", "a packed load", sub(r"^movsd(\s+0x8\()", r"movupd\1"), "packed vector instruction"),
    ("real_triad_passes", "a fused multiply-add", sub(r"^mulsd\s+%xmm0,(%xmm\d+)", r"vfmadd231sd %xmm0,\1,\1"),
     "FMA instruction"),
    ("fix_copy_passes", "a call", insert_after(r".", "call   1000 <memcpy@plt>"), ": call `call"),
    ("fix_read_passes", "a walk that starts past the block's start",
     sub(r"^mov\s+%rdi,(%r\w+)$", r"lea    0x4(%rdi),\1"),
     "expected a 4-byte load of block+0x0 into a general-purpose register"),
    ("fix_read_passes", "a walk that skips memory between steps",
     walk_further(r"^mov\s+\((%r\w+)\),%e\w+$", "add    $0x4,{pointer}"),
     "the next step starts 0x104 bytes further, expected 256"),
    ("real_scale_passes", "the scalar read from other memory", add_to_number(r"# ([0-9a-f]+) <real_scalar>", 8, 16),
     "the scalar is read from"),
    ("real_copy_passes", "a general-purpose register", sub(r"^movsd\s+0x8\(([^)]*)\),%xmm\d+$", r"mov    0x8(\1),%rcx"),
     "an 8-byte load of a+0x8 into a general-purpose register"),
    ("real_read_passes", "a prefetch", insert_after(r"^movsd\s+0x8\((%r\w+)\)", "prefetcht0 0x200({0})"), "prefetch"),
    ("real_scale_passes", "the scalar read twice", duplicate(r"<real_scalar>"),
     "the scalar is read 2 times before the loops, expected once"),
]

AARCH64 = [
    ("fix_write_passes", "a pair store",
     both(sub(r"^stu?r\twzr, \[(x\d+), (#4|#-252)\]", r"stp\twzr, wzr, [\1, \2]"),
          drop(r"^stu?r\twzr, \[x\d+, #(8|-248)\]")),
     "load or store of a register pair"),
    ("fix_write_passes", "a wrong offset",
     sub(r"^(stu?r\twzr, \[x\d+, )#(8|-248)\]", lambda m: f"{m[1]}#{next_offset[m[2]]}]"),
     "expected a 4-byte store of the zero register to block+0x8"),
    ("real_write_passes", "an 8-byte zero store", sub(r"^str\twzr(, \[x\d+, #4\])", r"str\txzr\1"),
     "an 8-byte store of the zero register to block+0x4"),
    ("fix_read_passes", "a byte load", sub(r"^(ldu?r)(\tw\w+, \[x\d+, #(?:4|-252)\])", r"\1b\2"),
     "a 1-byte load of block+0x4 into a register of another width"),
    ("real_read_passes", "a q register", sub(r"^ldr\td(\d+)(, \[x\d+, #8\])", r"ldr\tq\1\2"),
     "vector (Advanced SIMD or SVE) instruction"),
    ("fix_add_passes", "a missing load", drop(r"^ldr\tw\d+, \[x\d+, #8\]"), "63 loads, expected 64"),
    ("fix_add_passes", "a wrong value stored", sub(r"^add(\tw\d+, w\d+, w\d+)$", r"sub\1"),
     "not the kernel's result of its loads"),
    ("real_triad_passes", "loads out of order",
     swap_next(r"^ldr\td\d+, \[x\d+, #8\]"),
     "expected an 8-byte load of b+0x8 into a floating-point register"),
    ("real_triad_passes", "a fused multiply-add", sub(r"^fmul\t(d\d+), (d\d+), (d\d+)", r"fmadd\t\1, \2, \3, \1"),
     "fused multiply-add"),
    ("real_scale_passes", "the scalar read twice", duplicate(r"^ldr\td\d+, \[x\d+, #\d+\]"),
     "the scalar is read 2 times before the loops, expected once"),
    ("fix_copy_passes", "a call", insert_after(r".", "bl\t1000 <memcpy@plt>"), ": call `bl 1000"),
    ("fix_read_passes", "a walk that starts past the block's start",
     sub(r"^mov\t(x\d+), x0$", r"add\t\1, x0, #0x4"),
     "expected a 4-byte load of block+0x0 into a general-purpose register"),
    ("fix_read_passes", "a walk that skips memory between steps",
     walk_further(r"^ldr\tw\w+, \[(x\d+)\]$", "add\t{pointer}, {pointer}, #0x4"),
     "the next step starts 0x104 bytes further, expected 256"),
    ("real_scale_passes", "the scalar read from other memory", add_to_number(r"^ldr\td\d+, \[x\d+, #(\d+)\]", 8),
     "the scalar is read from"),
    ("real_copy_passes", "a general-purpose register", sub(r"^ldr\td\d+(, \[x\d+, #8\])$", r"ldr\tx9\1"),
     "an 8-byte load of a+0x8 into a general-purpose register"),
    ("real_read_passes", "a prefetch", insert_after(r"^ldr\td\d+, \[(x\d+), #8\]", "prfm\tpldl1keep, [{0}, #512]"),
     "prefetch"),
]

RISCV64 = [
    ("fix_write_passes", "an 8-byte zero store", sub(r"^sw(\tzero,4\()", r"sd\1"),
     "an 8-byte store of the zero register to block+0x4"),
    ("fix_write_passes", "a wrong offset", sub(r"^(sw\tzero,)8\(", r"\g<1>12("),
     "expected a 4-byte store of the zero register to block+0x8"),
    ("fix_read_passes", "a byte load", sub(r"^lw(\t\w+,4\()", r"lbu\1"),
     "a 1-byte load of block+0x4 into an integer register"),
    ("real_read_passes", "an integer register", sub(r"^fld\t\w+(,8\()", r"ld\ta5\1"),
     "an 8-byte load of block+0x8 into an integer register"),
    ("real_copy_passes", "an integer store", sub(r"^fsd\t\w+(,8\()", r"sd\ta3\1"),
     "an 8-byte store of an integer register to c+0x8"),
    ("real_read_passes", "a vector load", sub(r"^fld\t\w+,8\((\w+)\)", r"vle64.v\tv1,(\1)"),
     "vector instruction"),
    ("fix_add_passes", "a missing load", drop(r"^lw\t\w+,8\("), "63 loads, expected 64"),
    ("fix_add_passes", "an extra store", duplicate(r"^sw\t\w+,8\("), "33 stores, expected 32"),
    ("fix_add_passes", "a wrong value stored", sub(r"^addw(\t\w+,[a-z]\w*,[a-z]\w*)$", r"subw\1"),
     "not the kernel's result of its loads"),
    ("real_triad_passes", "loads out of order", swap_next(r"^fld\t\w+,8\("),
     "expected an 8-byte load of b+0x8 into a floating-point register"),
    ("real_triad_passes", "a fused multiply-add", sub(r"^fmul\.d\t(\w+),(\w+),(\w+)", r"fmadd.d\t\1,\2,\3,\1"),
     "fused multiply-add"),
    ("real_read_passes", "a prefetch", insert_after(r"^fld\t\w+,8\((\w+)\)", "prefetch.r\t256({0})"),
     "prefetch or cache-block operation"),
    ("real_scale_passes", "the scalar read twice", duplicate(r"^fld\t"),
     "the scalar is read 2 times before the loops, expected once"),
    ("fix_copy_passes", "a call", insert_after(r".", "jal\t1000 <memcpy@plt>"), ": call `jal 1000"),
    ("fix_read_passes", "a walk that starts past the block's start",
     sub(r"^mv\t(\w+),a0$", r"add\t\1,a0,4"),
     "expected a 4-byte load of block+0x0 into an integer register"),
    ("fix_read_passes", "a walk that skips memory between steps",
     walk_further(r"^lw\t\w+,0\((\w+)\)$", "add\t{pointer},{pointer},4", r"^b(ltu|ne|geu)\t"),
     "the next step starts 0x104 bytes further, expected 256"),
    ("real_scale_passes", "the scalar read from other memory", add_to_number(r"^fld\t\w+,(-?\d+)\(", 8),
     "the scalar is read from"),
]

# g++ walks the sweeps with a pointer moved on after a step's first access,
# so the offsets after it are negative; clang++ indexes from the step's base.
S390X = [
    ("fix_write_passes", "an 8-byte zero store", sub(r"^mvhi(\t(?:4|-252)\(%r\d+\),0)$", r"mvghi\1"),
     "an 8-byte store of the immediate 0 to block+0x4"),
    ("fix_write_passes", "a multiple-register store",
     both(sub(r"^mvhi\t0\((%r\d+)\),0$", r"stm\t%r4,%r5,0(\1)"), drop(r"^mvhi\t(?:4|-252)\(%r\d+\),0$")),
     "load or store of several registers"),
    ("fix_copy_passes", "a memory-to-memory move",
     both(sub(r"^(?:l|lfh)\t%r\d+,4\(([^)]*)\)$", r"mvc\t4(4,%r4),4(\1)"), drop(r"^(?:st|stfh)\t%r\d+,4\(")),
     "memory-to-memory operation"),
    ("fix_read_passes", "a byte load", sub(r"^ly?(\t%r\d+,(?:4|-252)\()", r"llc\1"),
     "a 1-byte load of block+0x4 into a general register"),
    ("real_read_passes", "a general register", sub(r"^ld\t%f\d+(,(?:8|-504)\()", r"lg\t%r4\1"),
     "an 8-byte load of block+0x8 into a general register"),
    ("real_read_passes", "a 4-byte load", sub(r"^ld(\t%f\d+,(?:8|-504)\()", r"le\1"),
     "a 4-byte load of block+0x8 into a floating-point register"),
    ("real_copy_passes", "a general-register store", sub(r"^std\t%f\d+(,8\()", r"stg\t%r3\1"),
     "an 8-byte store of a general register to c+0x8"),
    ("fix_add_passes", "a missing load", drop(r"^l\t%r\d+,8\("), "63 loads, expected 64"),
    ("real_add_passes", "an extra store", duplicate(r"^std\t%f\d+,8\("), "33 stores, expected 32"),
    ("real_add_passes", "a wrong value stored", sub(r"^adbr\t(%f\d+),%f\d+$", r"adbr\t\1,\1"),
     "not the kernel's result of its loads"),
    ("real_triad_passes", "loads out of order", swap_next(r"^ld\t%f\d+,8\("),
     "expected an 8-byte load of b+0x8 into a floating-point register"),
    ("real_triad_passes", "a fused multiply-add", sub(r"^mdbr\t(%f\d+),(%f\d+)$", r"madbr\t\1,\2,\2"),
     "fused multiply-add"),
    ("real_read_passes", "a prefetch", insert_after(r"^ld\t%f\d+,(?:8|-504)\((%r\d+)\)$", "pfd\t1,768({0})"),
     "prefetch"),
    ("real_scale_passes", "the scalar read twice", duplicate(r"^ld\t"),
     "the scalar is read 2 times before the loops, expected once"),
    ("fix_copy_passes", "a call", insert_after(r".", "brasl\t%r14,1000 <memcpy@plt>"), ": call `brasl %r14,1000"),
    ("fix_read_passes", "a walk that starts past the block's start",
     sub(r"^lgr\t(%r\d+),%r2$", r"la\t\1,4(%r2)"),
     "expected a 4-byte load of block+0x0 into a general register"),
    ("fix_read_passes", "a walk that skips memory between steps",
     walk_further(r"^l\t%r\d+,0\((%r\d+)\)$", "la\t{pointer},4({pointer})", r"^(brctg|clgrjl)\t"),
     "the next step starts 0x104 bytes further, expected 256"),
    ("real_scale_passes", "the scalar read from other memory", add_to_number(r"^larl\t%r\d+,([0-9a-f]+) ", 8, 16),
     "the scalar is read from"),
]

# objdump pads a ppc64le mnemonic with blanks. There is no zero register: a
# zero store stores a register set to 0. g++
# moves the sweep's pointer on within a step (negative offsets after it);
# clang++ starts it a step early and moves it with the first access (lwzu).
PPC64 = [
    ("fix_write_passes", "an 8-byte zero store", sub(r"^stw(\s+\w+,(?:4|-252)\()", r"std\1"),
     "an 8-byte store of a register that holds 0 to block+0x4"),
    ("fix_write_passes", "a store of a register that does not hold 0",
     sub(r"^stw\s+\w+(,(?:8|-248)\()", r"stw\tr4\1"),
     "expected a 4-byte store of a register that holds 0 to block+0x8"),
    ("fix_write_passes", "a multiple-register store",
     both(sub(r"^stw\s+\w+,(8|-248)\((\w+)\)$", r"stmw\tr30,\1(\2)"), drop(r"^stw\s+\w+,(?:12|-244)\(")),
     "load or store of several registers"),
    ("fix_read_passes", "a byte load", sub(r"^lwz(\s+\w+,(?:4|-252)\()", r"lbz\1"),
     "a 1-byte load of block+0x4 into a general-purpose register"),
    ("real_read_passes", "a general-purpose register", sub(r"^lfd\s+\w+(,8\()", r"ld\tr10\1"),
     "an 8-byte load of block+0x8 into a general-purpose register"),
    ("real_read_passes", "a 4-byte load", sub(r"^lfd(\s+\w+,8\()", r"lfs\1"),
     "a 4-byte load of block+0x8 into a floating-point register"),
    ("real_read_passes", "a vector load", sub(r"^lfd\s+\w+,8\((\w+)\)$", r"lxv\tvs32,8(\1)"),
     "vector instruction"),
    ("real_copy_passes", "a copy through a general-purpose register",
     both(sub(r"^lfd\s+\w+(,8\(\w+\))$", r"ld\tr12\1"), sub(r"^stfd\s+\w+(,8\(\w+\))$", r"std\tr12\1")),
     "an 8-byte load of a+0x8 into a general-purpose register"),
    ("fix_add_passes", "a missing load", drop(r"^lwz\s+\w+,8\("), "63 loads, expected 64"),
    ("real_add_passes", "an extra store", duplicate(r"^stfd\s+\w+,8\("), "33 stores, expected 32"),
    ("real_add_passes", "a wrong value stored", sub(r"^(fadd|xsadddp)\s+(\w+),(\w+),\w+$", r"\1\t\2,\3,\3"),
     "not the kernel's result of its loads"),
    ("real_triad_passes", "loads out of order", swap_next(r"^lfd\s+\w+,8\("),
     "expected an 8-byte load of b+0x8 into a floating-point register"),
    ("real_triad_passes", "a fused multiply-add",
     sub(r"^(?:fmul|xsmuldp)\s+(\w+),(\w+),(\w+)$", r"fmadd\t\1,\2,\3,\1"), "fused multiply-add"),
    ("real_read_passes", "a prefetch", insert_after(r"^lfd\s+\w+,8\((\w+)\)$", "dcbt\t0,{0}"),
     "prefetch or cache-block operation"),
    ("real_scale_passes", "the scalar read twice", duplicate(r"^lfd\s"),
     "the scalar is read 2 times before the loops, expected once"),
    ("fix_copy_passes", "a call", insert_after(r".", "bl\t1000 <memcpy@plt>"), ": call `bl 1000"),
    ("fix_read_passes", "a walk that starts past the block's start",
     sub(r"^mr\s+(\w+),r3$", r"addi\t\1,r3,4"),
     "expected a 4-byte load of block+0x0 into a general-purpose register"),
    ("fix_read_passes", "a walk that skips memory between steps",
     walk_further(r"^lwzu?\s+\w+,(?:0|256)\((\w+)\)$", "addi\t{pointer},{pointer},4", r"^bdnz\s"),
     "the next step starts 0x104 bytes further, expected 256"),
    ("real_scale_passes", "the scalar read from other memory", add_to_number(r"^lfd\s+\w+,(-?\d+)\(", 8),
     "the scalar is read from"),
]

CASES = {"x86-64": X86_64, "aarch64": AARCH64, "riscv64": RISCV64, "ppc64le": PPC64, "s390x": S390X}


def check(isa, listing, image):
    if command.own_listing_fails(reader.check_listing(isa, listing, image)[1]):
        return 1
    loops = {loop.title: loop for loop in reader.timed_loops(isa)}
    lines = {}
    for loop in loops.values():
        lines[loop.title] = [(insn.address, insn.text) for insn in listing[loop.symbol]]
    status = 0
    for title, wrong, change, wanted in CASES[isa.NAME]:
        doctored = list(lines[title])
        try:
            change(doctored)
        except Unmatched as error:
            status |= command.cannot_doctor(title, wrong, error)
            continue
        insns = [isa.parse(address, text) for address, text in doctored]
        try:
            found = reader.check_function(isa, loops[title], insns, image)
        except reader.Fault as fault:
            found = [str(fault)]
        status |= command.caught(title, wrong, found, wanted)
    return status


if __name__ == "__main__":
    sys.exit(command.run(__doc__, check))
