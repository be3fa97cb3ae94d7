"""The proof of vantrel-bandwidth's timed loops, on every instruction set.

Each loop is a function of its own, wide_<operation>_<width> (operations
read, write, copy, write_nontemporal, copy_nontemporal): an outer loop over
the passes around an inner loop whose body is one step. For every function
the program must hold on its instruction set, the checker finds the inner
loop, follows the code from the function's entry to it for the registers'
values (constants such as the index registers ppc64le uses), then executes
the body twice symbolically with the instruction-set module of reader.py.
The accesses of the body must be:
  - loads and stores only, each of the width the function's name claims;
  - for a read, loads of one block; for a write, stores to one block; for a
    copy, loads of one block and as many stores to another;
  - in each block, offsets that tile one stretch exactly: no access skipped,
    none repeated, and the block's address advancing from one pass of the
    body to the next by exactly the bytes the body moves there;
  - in a non-temporal loop every store the non-temporal instruction, and a
    store fence after the loop; in an ordinary loop none.
No function may prefetch or call. The instruction-set modules decode the
scalar accesses and the addresses; this module adds the vector loads and
stores they leave aside (vector registers, pairs) without changing them.
"""

import re

import reader
from reader import Access, Fault, Lin

OPERATIONS = ("read", "write", "copy", "write_nontemporal", "copy_nontemporal")

# The widths the program holds on each instruction set, in bytes, and
# whether each has non-temporal loops.
WIDTHS = {
    "x86-64": {"avx512": (64, True), "avx2": (32, True), "sse2": (16, True), "scalar": (8, True)},
    "aarch64": {"neon": (16, True), "scalar": (8, False)},
    "ppc64le": {"vsx": (16, False), "scalar": (8, False)},
    "s390x": {"zvector": (16, False), "scalar": (8, False)},
    "riscv64": {"scalar": (8, False)},
}

NONTEMPORAL_STORES = {
    "x86-64": {"movnti", "movntdq", "vmovntdq", "movntps", "movntpd", "vmovntps", "vmovntpd"},
    "aarch64": {"stnp"},
}
FENCES = {"x86-64": {"sfence", "mfence"}, "aarch64": {"dmb", "dsb"}}

PREFETCH = {
    "x86-64": re.compile(r"^prefetch"),
    "aarch64": re.compile(r"^prf(u)?m$"),
    "ppc64le": re.compile(r"^dcb(t|tst|tt|z)\w*$"),
    "s390x": re.compile(r"^pfd(rl)?$"),
    "riscv64": re.compile(r"^(prefetch\.|cbo\.)"),
}
# Addresses in the stack frame, by their base register's name: the frame's
# alignment (and $-64, %rsp) leaves the checker no value to follow there.
FRAME_BASE = {
    "x86-64": re.compile(r"\(%r[sb]p[,)]"),
    "aarch64": re.compile(r"\[(sp|x29)[,\]]"),
    "ppc64le": re.compile(r"\((r1|r31)\)$|,r1,|,r1$"),
    "s390x": re.compile(r"\(%r1[15]\)|,%r1[15]\)"),
    "riscv64": re.compile(r"\((sp|s0)\)"),
}


class WideLoop:
    def __init__(self, operation, width_name, width, nontemporal):
        self.operation, self.width_name, self.width = operation, width_name, width
        self.nontemporal = nontemporal
        self.symbol = f"wide_{operation}_{width_name}"
        self.loads = operation in ("read", "copy", "copy_nontemporal")
        self.stores = operation != "read"


def wide_loops(isa):
    """Every timed loop the program must hold for this instruction set."""
    loops = []
    for name, (width, nontemporal) in WIDTHS[isa.NAME].items():
        for operation in OPERATIONS:
            if "nontemporal" in operation and not nontemporal:
                continue
            loops.append(WideLoop(operation, name, width, "nontemporal" in operation))
    return loops


# ---------------------------------------------------------------------------
# Vector accesses the instruction-set modules leave aside.

PPC_VECTOR_LOADS = {"lxvd2x", "lxvw4x", "lxvx", "lxvb16x", "lxvh8x", "lvx", "lxv"}
PPC_VECTOR_STORES = {"stxvd2x", "stxvw4x", "stxvx", "stxvb16x", "stxvh8x", "stvx", "stxv"}
S390X_VECTOR = {"vl": ("load", 16), "vst": ("store", 16), "xg": ("load", 8)}  # xg: a load folded into XOR


def execute(isa, insn, state, accesses):
    """isa.execute, and the vector loads and stores it does not size."""
    def load_value(access):
        return reader.opaque()

    m = insn.mnemonic
    if isa.NAME == "ppc64le" and (m in PPC_VECTOR_LOADS or m in PPC_VECTOR_STORES):
        import ppc64
        ops = insn.ops
        if len(ops) == 3 and ops[1].mem is None and ops[2].reg in ppc64.GPRS:
            base = ops[1].reg if ops[1].reg is not None else str(ops[1].imm)
            address = ppc64.base_value(state, base) + state.gpr[ops[2].reg]
        elif len(ops) == 2 and ops[1].mem is not None:
            address = ppc64.base_value(state, ops[1].mem[1]) + ops[1].mem[0]
        else:
            accesses.append(Access("other", insn))
            return
        kind = "load" if m in PPC_VECTOR_LOADS else "store"
        accesses.append(Access(kind, insn, address, 16, "vector", None, address.is_const(), isa.STACK_POINTER))
        return
    if isa.NAME == "s390x" and m in S390X_VECTOR:
        import s390x
        ops = insn.ops
        if len(ops) not in (2, 3) or ops[1].mem is None or ops[1].mem[2] is not None:
            accesses.append(Access("other", insn))
            return
        address = s390x.address_of(ops[1].mem, state)
        kind, width = S390X_VECTOR[m]
        accesses.append(Access(kind, insn, address, width, "vector" if width == 16 else "gpr", None,
                               address.is_const(), isa.STACK_POINTER))
        if m == "xg":
            reader.put_by_kind(state, ops[0], Lin.sym(reader.opaque()))
        return

    before = len(accesses)
    isa.execute(insn, state, accesses, load_value)
    added = accesses[before:]
    if isa.NAME == "x86-64":
        # The module sizes SSE and AVX accesses; an AVX-512 register is 64 bytes.
        if any(op.reg is not None and op.reg.startswith("zmm") for op in insn.ops):
            for access in added:
                if access.kind in ("load", "store"):
                    access.width, access.via = 64, "vector"
    elif isa.NAME == "aarch64":
        for n, access in enumerate(added):
            if access.kind != "pair":
                continue
            # ldp/stp/ldnp/stnp Rt1, Rt2, [address]: two accesses of the
            # registers' width, one after the other.
            kind = "load" if m.startswith("ld") else "store"
            registers = [op for op in insn.ops if op.reg is not None][:2]
            width = registers[0].register()[1] if registers else None
            pair = [Access(kind, insn, access.address + k * (width or 0), width, "vector", None, access.fixed,
                           isa.STACK_POINTER) for k in range(2)]
            accesses[before + n:before + n + 1] = pair


# ---------------------------------------------------------------------------
# The checks.


def is_prefetch(isa, insn):
    return bool(PREFETCH[isa.NAME].match(insn.mnemonic))


def state_at(isa, insns, start):
    """Register values at the loop's first instruction, from the function's
    instructions before it followed in order (branches not taken)."""
    state = wide_state(isa)
    for insn in insns[:start]:
        if not insn.is_branch():
            execute(isa, insn, state, [])
    return state


def find_loops(isa, insns, title):
    """[(first, last)] of every innermost loop that accesses memory, as
    reader.find_loops finds them, with the vector accesses counted."""
    position = {insn.address: i for i, insn in enumerate(insns)}

    def falls_through(s, e):  # a backward jump to code that returns is no loop
        return not any(insn.is_return() or insn.is_jump() and
                       not insns[s].address <= insn.target <= insns[e].address for insn in insns[s:e])

    loops = [(position[insn.target], i) for i, insn in enumerate(insns)
             if insn.target is not None and insn.target <= insn.address and insn.target in position
             and falls_through(position[insn.target], i)]
    innermost = [(s, e) for s, e in loops if not any((s2, e2) != (s, e) and s <= s2 and e2 <= e for s2, e2 in loops)]
    steps = []
    for start, end in innermost:
        # A loop that only reads the block's address from the stack frame
        # (the passes over a block too small for one step) moves nothing.
        accesses = body_accesses(isa, insns[start:end + 1], state_at(isa, insns, start))
        if all(a.stack for a in accesses):
            continue
        for insn in insns[start:end]:
            if insn.is_branch():
                raise Fault(f"{title}: the step is not straight-line code: {insn}")
        steps.append((start, end))
    return steps


def signed(value):
    """A 64-bit displacement as the signed number it stands for."""
    return (value + 2**63) % 2**64 - 2**63


def body_accesses(isa, body, state):
    accesses = []
    for insn in body:
        execute(isa, insn, state, accesses)
    return accesses


def describe_offsets(offsets):
    return ", ".join(str(o) for o in offsets)


def check_block(loop, title, accesses, advances, what):
    """The accesses of one block: their offsets tile one stretch exactly,
    and the block moves on by what they cover."""
    offsets = sorted(signed(a.address.const) for a in accesses)
    start = offsets[0]
    expected = [start + k * loop.width for k in range(len(offsets))]
    faults = []
    if offsets != expected:
        repeated = sorted({o - start for o in offsets if offsets.count(o) > 1})
        missing = sorted(set(e - start for e in expected) - set(o - start for o in offsets))
        detail = []
        if repeated:
            detail.append(f"repeated at {describe_offsets(repeated)}")
        if missing:
            detail.append(f"missing at {describe_offsets(missing)}")
        faults.append(f"{title}: the {what} do not cover their block exactly once "
                      f"(offsets {describe_offsets([o - start for o in offsets])}: {'; '.join(detail)})")
    moved = len(offsets) * loop.width
    distinct = {signed(a.const) for a in advances if a.is_const()}
    if any(not a.is_const() for a in advances) or len(distinct) != 1:
        faults.append(f"{title}: the {what}' block does not advance by one constant from one step to the next")
    elif distinct != {moved}:
        faults.append(f"{title}: the {what}' block advances by {distinct.pop()} bytes a step and they move {moved}")
    return faults


def check_function(isa, loop, insns):
    """The faults of one timed function; empty when it is right."""
    title = loop.symbol
    faults = []
    for insn in insns:
        if is_prefetch(isa, insn):
            faults.append(f"{title}: prefetch {insn}")
        elif insn.is_call():
            faults.append(f"{title}: call {insn}")
    try:
        found = find_loops(isa, insns, title)
    except Fault as fault:
        return faults + [str(fault)]
    steps = found
    if not steps:
        return faults + [f"{title}: no inner loop accesses the block"]
    for start, end in steps:
        faults += check_step(isa, loop, insns, start, end)
    inside = {n for start, end in steps for n in range(start, end + 1)}
    faults += check_outside(isa, loop, insns, inside)
    if loop.nontemporal:
        if not any(insn.mnemonic in FENCES.get(isa.NAME, ()) for n, insn in enumerate(insns) if n not in inside):
            faults.append(f"{title}: no store fence outside the loop of non-temporal stores")
    return faults


def check_outside(isa, loop, insns, inside):
    """Stores outside the step loop (of a step the compiler peeled off, say)
    but to the stack frame are of the claimed width and kind too. (Loads
    there are the read's accumulators, which the compiler may spill and
    reload through addresses it computes.)"""
    faults = []
    state = wide_state(isa)
    nontemporal = NONTEMPORAL_STORES.get(isa.NAME, set())
    for n, insn in enumerate(insns):
        accesses = []
        if not insn.is_branch():
            execute(isa, insn, state, accesses)
        if n in inside or FRAME_BASE[isa.NAME].search(insn.text):
            continue
        for access in accesses:
            if access.kind != "store" or access.fixed or access.stack or access.width is None:
                continue
            if access.width != loop.width:
                faults.append(f"{loop.symbol}: outside the step loop, a store of {access.width} bytes, "
                              f"not {loop.width}: {insn}")
            elif access.kind == "store" and loop.nontemporal != (insn.mnemonic in nontemporal):
                faults.append(f"{loop.symbol}: outside the step loop, a store of the other kind: {insn}")
    return faults


def wide_state(isa):
    return reader.State({r: Lin.sym(("entry", r)) for r in isa.GPRS}, {x: ("entry", x) for x in isa.FPRS})


def check_step(isa, loop, insns, start, end):
    title = loop.symbol
    body = insns[start:end + 1]
    state = state_at(isa, insns, start)
    first = body_accesses(isa, body, state)
    second = body_accesses(isa, body, state)
    faults = []
    for access in first:
        if access.kind not in ("load", "store"):
            faults.append(f"{title}: an access that is no plain load or store: {access.insn}")
        elif access.stack:
            faults.append(f"{title}: an access to the stack frame in the step: {access.insn}")
        elif access.width != loop.width:
            faults.append(f"{title}: {access.kind} of {access.width} bytes, not {loop.width}: {access.insn}")
    if faults:
        return faults
    nontemporal = NONTEMPORAL_STORES.get(isa.NAME, set())
    for access in first:
        if access.kind == "store" and loop.nontemporal and access.insn.mnemonic not in nontemporal:
            faults.append(f"{title}: an ordinary store in a non-temporal loop: {access.insn}")
        if access.kind == "store" and not loop.nontemporal and access.insn.mnemonic in nontemporal:
            faults.append(f"{title}: a non-temporal store in an ordinary loop: {access.insn}")

    # The blocks: accesses whose addresses share their registers' part.
    blocks = {}
    for a, b in zip(first, second):
        key = frozenset(a.address.terms.items())
        blocks.setdefault(key, []).append((a, b.address - a.address))
    loads = [group for group in blocks.values() if all(a.kind == "load" for a, _ in group)]
    stores = [group for group in blocks.values() if all(a.kind == "store" for a, _ in group)]
    if len(loads) + len(stores) != len(blocks):
        faults.append(f"{title}: one block is both loaded and stored")
    expected_loads, expected_stores = (1 if loop.loads else 0), (1 if loop.stores else 0)
    if len(loads) != expected_loads or len(stores) != expected_stores:
        faults.append(f"{title}: {len(loads)} blocks loaded and {len(stores)} stored, not {expected_loads} and "
                      f"{expected_stores}")
        return faults
    for groups, what in ((loads, "loads"), (stores, "stores")):
        for group in groups:
            faults += check_block(loop, title, [a for a, _ in group], [d for _, d in group], what)
    if loads and stores and len(loads[0]) != len(stores[0]):
        faults.append(f"{title}: {len(loads[0])} loads and {len(stores[0])} stores a step")
    return faults


def check_listing(isa, listing):
    """(lines to print, faults) for every timed loop of the program."""
    lines, faults = [], []
    for loop in wide_loops(isa):
        insns = listing.get(loop.symbol)
        if insns is None:
            faults.append(f"{loop.symbol}: not in the program")
            continue
        found = check_function(isa, loop, insns)
        faults += found
        if not found:
            lines.append(f"ok {loop.symbol}: {loop.width}-byte accesses, every byte of the block once a step"
                         + (", non-temporal stores and a fence" if loop.nontemporal else ""))
    return lines, faults


