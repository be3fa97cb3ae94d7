#!/usr/bin/env python3
"""Shows that the proof of vantrel-latency's loops fails where the code is wrong.

Usage: doctored_chase.py [--objdump PROGRAM] VANTREL-LATENCY

Takes the built program's own listing of the chase, which must pass, and
changes it as a compiler might have built it wrongly: a load that does not
take its address from the load before it, a load at another offset, a
prefetch, a store, each inside the loop; and the core clock's additions with
one of them missing and with a load among them. Each changed listing must
fail with the fault it shows. Never writes the program or its listing back.

Exit status as for check_timed_loops.py: 0 when every doctored listing is
caught, 1 when one is not, 77 (a skip).
"""

import re
import sys

import chase
import command

# Each instruction set's load of the chain, with its destination and base
# registers, and the lines that doctor it: a load through another register
# (the second argument's), a prefetch and a store through the chain's own.
FORMS = {
    "x86-64": {"load": r"^mov\s+\(%(?P<base>\w+)\),%(?P<dest>\w+)$", "offset": "mov\t0x8(%{base}),%{dest}",
               "independent": "mov\t(%rsi),%{dest}", "prefetch": "prefetcht0 (%{dest})",
               "store": "mov\t%{dest},(%{dest})"},
    "aarch64": {"load": r"^ldr\s+(?P<dest>x\d+), \[(?P<base>x\d+)\]$", "offset": "ldr\t{dest}, [{base}, #8]",
                "independent": "ldr\t{dest}, [x1]", "prefetch": "prfm\tpldl1keep, [{dest}]",
                "store": "str\t{dest}, [{dest}]"},
    "riscv64": {"load": r"^ld\s+(?P<dest>\w+),0\((?P<base>\w+)\)$", "offset": "ld\t{dest},8({base})",
                "independent": "ld\t{dest},0(a1)", "prefetch": "prefetch.r\t0({dest})",
                "store": "sd\t{dest},0({dest})"},
    "ppc64le": {"load": r"^ld\s+(?P<dest>r\d+),0\((?P<base>r\d+)\)$", "offset": "ld\t{dest},8({base})",
                "independent": "ld\t{dest},0(r4)", "prefetch": "dcbt\t0,{dest}", "store": "std\t{dest},0({dest})"},
    "s390x": {"load": r"^lg\s+%(?P<dest>r\d+),0\(%(?P<base>r\d+)\)$", "offset": "lg\t%{dest},8(%{base})",
              "independent": "lg\t%{dest},0(%r3)", "prefetch": "pfd\t1,0(%{dest})", "store": "stg\t%{dest},0(%{dest})"},
}

# The core clock's addition, and a load through the first argument.
ADDITION_FORMS = {
    "x86-64": {"load": r"^add\s+%\w+,%\w+$", "load_among": "mov\t(%rdi),%r11"},
    "aarch64": {"load": r"^add\s+x\d+, x\d+, x\d+$", "load_among": "ldr\tx9, [x0]"},
    "riscv64": {"load": r"^add\s+\w+,\w+,\w+$", "load_among": "ld\tt0,0(a0)"},
    "ppc64le": {"load": r"^add\s+r\d+,r\d+,r\d+$", "load_among": "ld\tr9,0(r3)"},
    "s390x": {"load": r"^(?:agr|la)\s", "load_among": "lg\t%r0,0(%r2)"},
}

# (function, what is wrong, the form's line (None: a nop), whether it
# replaces the second matching line or follows it, words the fault must
# contain)
CASES = [
    (chase.SYMBOL, "an independent load", "independent", "replaces",
     "does not take its address from the load before it"),
    (chase.SYMBOL, "a load at another offset", "offset", "replaces",
     "does not take its address from the load before it"),
    (chase.SYMBOL, "a prefetch", "prefetch", "follows", "prefetch"),
    (chase.SYMBOL, "a store", "store", "follows", "store"),
    (chase.ADDITIONS, "an addition missing", None, "replaces", "no register ends the step as the sum plus 64"),
    (chase.ADDITIONS, "a load among the additions", "load_among", "follows", "memory access"),
]


def doctored(lines, forms, form, how):
    """The listing with the form's line in place of, or after, the second
    line that forms["load"] matches; None when there is no such line."""
    loads = [n for n, (_, text) in enumerate(lines) if re.search(forms["load"], text)]
    if len(loads) < 2:
        return None
    n = loads[1]
    registers = re.search(forms["load"], lines[n][1]).groupdict()
    text = forms[form].format(**registers) if form is not None else "nop"
    changed = list(lines)
    if how == "replaces":
        changed[n] = (lines[n][0], text)
    else:
        changed.insert(n + 1, (lines[n][0] + 1, text))  # only its order matters
    return changed


def check(isa, listing, _image):
    if command.own_listing_fails(chase.check_program(isa, listing)[1]):
        return 1
    checks = {chase.SYMBOL: (chase.check_chase, FORMS), chase.ADDITIONS: (chase.check_additions, ADDITION_FORMS)}
    status = 0
    for symbol, wrong, form, how, wanted in CASES:
        check_function, forms = checks[symbol]
        lines = [(insn.address, insn.text) for insn in listing[symbol]]
        changed = doctored(lines, forms[isa.NAME], form, how)
        if changed is None:
            status |= command.cannot_doctor(symbol, wrong, f"no two lines match {forms[isa.NAME]['load']!r}")
            continue
        found = check_function(isa, [isa.parse(address, text) for address, text in changed])
        status |= command.caught(symbol, wrong, found, wanted)
    return status


if __name__ == "__main__":
    sys.exit(command.run(__doc__, check))
