#!/usr/bin/env python3
"""Shows that the proof of vantrel-bandwidth's loops fails where the machine code is wrong.

Usage: doctored_wide_listings.py [--objdump PROGRAM] VANTREL_BANDWIDTH

Takes the built program's own listing, which must pass, and changes one
loop of the widest width at a time as a compiler might have built it
wrongly: one access made narrower, one access left out, a prefetch added,
and (where the instruction set has non-temporal loops) one non-temporal
store made an ordinary one. Each changed listing must fail with the fault
it shows. Never writes the program or its listing back.

Exit status: 0 when every doctored listing is caught, 1 when one is not or
the program cannot be read, 77 (a skip) as for check_wide_loops.py.
"""

import re
import sys

import command
import wide
from command import Unmatched



# Per instruction set: the access made narrower (a pattern and its
# replacement, applied to the step's first load), a prefetch of the memory
# the first load reads (its base register the pattern's group), and the
# ordinary store that stands for a non-temporal one.
NARROWER = {
    "x86-64": [(r"%zmm", "%ymm"), (r"%ymm", "%xmm"), (r"^movdqa(\s+.*),%xmm(\d+)$", r"movq\1,%xmm\2"),
               (r"^mov(\s+.*),%r(\w\w)$", r"mov\1,%e\2")],
    "aarch64": [(r"\tq(\d+),", r"\td\1,"), (r"\tx(\d+),", r"\tw\1,")],
    "ppc64le": [(r"^lxvd2x\s+vs(\d+),", r"lfdx\tf\1,"), (r"^lxv\s+vs(\d+),", r"lfd\tf\1,"),
                (r"^ld\s+(\w+),", r"lwz\t\1,")],
    "s390x": [(r"^vl\t%v(\d+),([^,]*),\d+$", r"ld\t%f\1,\2"), (r"^vl\t%v(\d+),", r"ld\t%f\1,"),
              (r"^lg\t", "l\t"), (r"^xg\t", "x\t")],
    "riscv64": [(r"^ld\t", "lw\t")],
}
PREFETCH = {
    "x86-64": (r"\((%r\w+)", "prefetcht0 0x200({0})"),
    "aarch64": (r"\[(x\d+)", "prfm\tpldl1keep, [{0}, #512]"),
    "ppc64le": (r"(r\d+)$", "dcbt\t0,{0}"),
    "s390x": (r"\((%r\d+)\)", "pfd\t1,512({0})"),
    "riscv64": (r"\((\w+)\)", "prefetch.r\t64({0})"),
}
ORDINARY = {"x86-64": [(r"^vmovntdq(\s)", r"vmovdqa64\1"), (r"^vmovntps(\s)", r"vmovaps\1"), (r"^movntdq(\s)", r"movdqa\1"),
                       (r"^movntps(\s)", r"movaps\1"), (r"^movnti(\s)", r"mov\1")],
            "aarch64": [(r"^stnp\t", "stp\t")]}


def step_accesses(isa, insns):
    """(body range, [(instruction index, access)]) of the function's first step loop."""
    steps = wide.find_loops(isa, insns, "listing")
    if not steps:
        raise Unmatched("no step loop")
    start, end = steps[0]
    state = wide.state_at(isa, insns, start)
    found = []
    for n in range(start, end + 1):
        accesses = []
        wide.execute(isa, insns[n], state, accesses)
        found += [(n, access) for access in accesses if not access.stack]
    return (start, end), found


def first_of(isa, lines, kind):
    insns = [isa.parse(address, text) for address, text in lines]
    _, found = step_accesses(isa, insns)
    for n, access in found:
        if access.kind == kind:
            return n
    raise Unmatched(f"no {kind} in the step")


def replace_first(lines, n, choices):
    for pattern, replacement in choices:
        if re.search(pattern, lines[n][1]):
            lines[n] = (lines[n][0], re.sub(pattern, replacement, lines[n][1]))
            return
    raise Unmatched(f"no pattern matches {lines[n][1]!r}")


def narrower(isa):
    def change(lines):
        replace_first(lines, first_of(isa, lines, "load"), NARROWER[isa.NAME])
    return change


def skipped(isa):
    """The step's second load made a no-op."""
    def change(lines):
        insns = [isa.parse(address, text) for address, text in lines]
        _, found = step_accesses(isa, insns)
        loads = [n for n, access in found if access.kind == "load"]
        if len(loads) < 2:
            raise Unmatched("fewer than two loads in the step")
        lines[loads[1]] = (lines[loads[1]][0], "nop")
    return change


def prefetch(isa):
    def change(lines):
        n = first_of(isa, lines, "load")
        pattern, text = PREFETCH[isa.NAME]
        match = re.search(pattern, lines[n][1])
        if match is None:
            raise Unmatched(f"no base register in {lines[n][1]!r}")
        lines.insert(n + 1, (lines[n][0] + 1, text.format(match[1])))
    return change


def ordinary(isa):
    def change(lines):
        replace_first(lines, first_of(isa, lines, "store"), ORDINARY[isa.NAME])
    return change


def cases(isa):
    """(loop, what is wrong, change, words the fault must contain)."""
    loops = {loop.symbol: loop for loop in wide.wide_loops(isa)}
    widest = next(iter(wide.WIDTHS[isa.NAME]))
    found = [
        (loops[f"wide_read_{widest}"], "a narrower load", narrower(isa), "bytes, not"),
        (loops[f"wide_copy_{widest}"], "a load left out", skipped(isa), "missing at"),
        (loops[f"wide_read_{widest}"], "a prefetch", prefetch(isa), ": prefetch "),
    ]
    if isa.NAME in ORDINARY:
        for name, (_, nontemporal) in wide.WIDTHS[isa.NAME].items():
            for operation in ("write_nontemporal", "copy_nontemporal") if nontemporal else ():
                found.append((loops[f"wide_{operation}_{name}"], "an ordinary store", ordinary(isa),
                              "an ordinary store in a non-temporal loop"))
    return found


def check(isa, listing, _image):
    if command.own_listing_fails(wide.check_listing(isa, listing)[1]):
        return 1
    if isa.NAME not in ORDINARY:
        print(f"no non-temporal loops on {isa.NAME}: no ordinary store to put in one")

    status = 0
    for loop, wrong, change, wanted in cases(isa):
        doctored = [(insn.address, insn.text) for insn in listing[loop.symbol]]
        try:
            change(doctored)
        except Unmatched as error:
            status |= command.cannot_doctor(loop.symbol, wrong, error)
            continue
        insns = [isa.parse(address, text) for address, text in doctored]
        status |= command.caught(loop.symbol, wrong, wide.check_function(isa, loop, insns), wanted)
    return status


if __name__ == "__main__":
    sys.exit(command.run(__doc__, check))
