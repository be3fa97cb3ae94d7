"""What vantrel-latency's timed loops must be, checked on any instruction set.

The chase (chase_steps) is a loop whose body is straight-line code: a chain
of loads in which each load's address is the value the load before it
returned, at offset 0, the first one's the register that the last one
writes, so the chain goes on round the loop; no other memory access
anywhere in the function, no prefetch, no call. The loop is found and
followed symbolically with reader.py and the instruction-set modules, as
vantrel's own timed loops are; this module only says what the chain must
be and words the faults.

The core clock's loop (add_steps) is a loop whose body is straight-line
code of 64 additions, each adding the increment once to the sum the one
before it gave, the last sum carried round the loop, and no memory access
anywhere in the function: whichever registers the compiler moves the sum
through, the sums follow one another start + increment, start +
2 increment, ... start + 64 increment, one instruction each.
"""

import reader

SYMBOL = "chase_steps"
ADDITIONS = "add_steps"
LOADS_PER_STEP = 64
POINTER_BYTES = 8
OTHER_ACCESSES = {"store": "a store", "rmw": "a read-modify-write", "stack": "a stack access", "call": "a call",
                  "string": "a string instruction", "pair": "a load or store of a register pair"}


class Chase:
    """What reader.banned_instructions needs to know of the function."""

    symbol = title = SYMBOL
    fp = frozenset()  # no floating-point instruction at all


def check_chase(isa, insns):
    """The faults of the chase's machine code, empty when it is right."""
    loop = Chase()
    faults = reader.banned_instructions(isa, loop, insns)
    if faults:
        return faults
    try:
        loops = reader.find_loops(isa, insns, loop.title)
    except reader.Fault as fault:
        return [str(fault)]
    if len(loops) != 1:
        return [f"{loop.title}: {len(loops)} loops access memory, expected one"]
    (start, end), _ = loops[0]

    # Outside the loop: nothing but the stack.
    linear = reader.scratch_state(isa)
    linear.gpr[isa.STACK_POINTER] = reader.Lin.sym(("entry", isa.STACK_POINTER))
    for j, insn in enumerate(insns):
        accesses = []
        isa.execute(insn, linear, accesses, lambda access: reader.opaque())
        if start <= j <= end:
            continue
        for access in accesses:
            if not (access.kind == "stack" or access.stack):
                faults.append(f"{loop.title}: memory access outside the chain's loop: {insn}")

    # The loop's body from its head, each register holding its own symbol.
    step_name = f"{loop.title}: step {insns[start].address:x}-{insns[end].address:x}"
    state = reader.State({r: reader.Lin.sym(("head", r)) for r in isa.GPRS},
                         {x: ("head", x) for x in isa.FPRS})
    accesses = []
    for insn in insns[start:end + 1]:
        isa.execute(insn, state, accesses, lambda access: ("load", len(accesses) - 1))
    loads = [a for a in accesses if a.kind == "load"]
    for access in accesses:
        if access.kind != "load":
            kind = OTHER_ACCESSES.get(access.kind, "a memory access of unknown form")
            faults.append(f"{step_name}: {kind} inside the chain's loop, where only its loads may be: {access.insn}")
    if faults:
        return faults
    if len(loads) != LOADS_PER_STEP:
        faults.append(f"{step_name}: {len(loads)} loads, expected {LOADS_PER_STEP}")

    # Each load through the value of the one before it; the first through a
    # register the loop carries, which the last load writes.
    previous = None
    chain_register = None
    for n, access in enumerate(accesses):
        where = f"{step_name}: load {n + 1} ({access.insn})"
        if access.width != POINTER_BYTES or access.via != "gpr":
            faults.append(f"{where} is not an {POINTER_BYTES}-byte load into a general-purpose register")
            continue
        address = access.address
        if previous is None:
            heads = [s for s in address.terms if s[0] == "head"] if address is not None else []
            if address is None or address.const != 0 or len(heads) != 1 or address.terms[heads[0]] != 1 or \
                    len(address.terms) != 1:
                faults.append(f"{where} does not take its address from one register at offset 0: {address}")
            else:
                chain_register = heads[0][1]
        elif address is None or address.terms != {previous: 1} or address.const != 0:
            faults.append(f"{where} does not take its address from the load before it, at offset 0: "
                          f"{address}, not {reader.Lin.sym(previous)}")
        previous = ("load", n)
    if faults:
        return faults
    if chain_register is not None and not _same(state.gpr.get(chain_register), reader.Lin.sym(previous)):
        faults.append(f"{step_name}: the next step's first load, through {chain_register}, does not take the "
                      f"last load's value: {chain_register} holds {state.gpr.get(chain_register)}")

    # The chain starts where the caller said: the first argument.
    first = reader.walk_to(isa, insns, start, lambda access: reader.opaque())
    entry = reader.Lin.sym(("entry", isa.ARGUMENTS[0]))
    if first is None:
        faults.append(f"{step_name}: no path from the entry reaches it")
    elif chain_register is not None and not _same(first.gpr.get(chain_register), entry):
        faults.append(f"{step_name}: the chain does not start at the first argument: {chain_register} holds "
                      f"{first.gpr.get(chain_register)}")
    return faults


def _same(a, b):
    return isinstance(a, reader.Lin) and isinstance(b, reader.Lin) and a.terms == b.terms and a.const == b.const


class Additions:
    symbol = title = ADDITIONS
    fp = frozenset()


def check_additions(isa, insns):
    """The faults of the core clock's loop, empty when it is right."""
    loop = Additions()
    faults = reader.banned_instructions(isa, loop, insns)
    if faults:
        return faults
    linear = reader.scratch_state(isa)
    linear.gpr[isa.STACK_POINTER] = reader.Lin.sym(("entry", isa.STACK_POINTER))
    for insn in insns:
        accesses = []
        isa.execute(insn, linear, accesses, lambda access: reader.opaque())
        for access in accesses:
            if not (access.kind == "stack" or access.stack):
                faults.append(f"{loop.title}: memory access: {insn}")
    if faults:
        return faults
    position = {insn.address: i for i, insn in enumerate(insns)}
    loops = [(position[insn.target], i) for i, insn in enumerate(insns)
             if insn.is_conditional() and insn.target is not None and insn.target <= insn.address and
             insn.target in position]
    if len(loops) != 1:
        return [f"{loop.title}: {len(loops)} loops, expected one"]
    start, end = loops[0]
    step_name = f"{loop.title}: step {insns[start].address:x}-{insns[end].address:x}"
    for insn in insns[start:end]:
        if insn.is_branch():
            return [f"{step_name}: the step is not straight-line code: {insn}"]

    def run(watch=None):
        state = reader.State({r: reader.Lin.sym(("head", r)) for r in isa.GPRS}, {x: ("head", x) for x in isa.FPRS})
        for insn in insns[start:end + 1]:
            before = dict(state.gpr)
            isa.execute(insn, state, [], lambda access: reader.opaque())
            if watch is not None:
                watch(insn, before, state)
        return state

    # The sum carried round the loop: a register that ends the step as it
    # began plus ADDITIONS_PER_STEP times another.
    final = run()
    carried = None
    for register in isa.GPRS:
        value = final.gpr[register]
        others = {s: c for s, c in value.terms.items() if s != ("head", register)}
        if value.terms.get(("head", register)) == 1 and value.const == 0 and len(others) == 1 and \
                list(others.values())[0] == LOADS_PER_STEP and list(others)[0][0] == "head":
            carried = (register, list(others)[0])
    if carried is None:
        return [f"{step_name}: no register ends the step as the sum plus {LOADS_PER_STEP} increments"]
    register, increment = carried

    # Each instruction that makes a partial sum makes the next one.
    sums = []

    def watch(insn, before, state):
        for name, value in state.gpr.items():
            if value is before.get(name) or not isinstance(value, reader.Lin) or \
                    value.terms == before[name].terms and value.const == before[name].const:
                continue
            if value.terms.get(("head", register)) == 1 and value.const == 0 and \
                    set(value.terms) <= {("head", register), increment}:
                sums.append((value.terms.get(increment, 0), insn))

    run(watch)
    expected = list(range(1, LOADS_PER_STEP + 1))
    found = [k for k, _ in sums]
    if found != expected:
        wrong = next((n for n, (k, want) in enumerate(zip(found, expected)) if k != want), min(len(found), 63))
        at = f": {sums[wrong][1]}" if wrong < len(sums) else ""
        return [f"{step_name}: the sums go {found[:wrong + 1]}, not one increment at a time up to "
                f"{LOADS_PER_STEP}{at}"]
    return []


def check_program(isa, listing):
    """(lines to print, faults) for the program's listing."""
    lines, faults = [], []
    for symbol, check, line in (
            (SYMBOL, check_chase, f"a chain of {LOADS_PER_STEP} dependent {POINTER_BYTES}-byte loads per step, "
                                  f"no other memory access"),
            (ADDITIONS, check_additions, f"{LOADS_PER_STEP} dependent additions per step, no memory access")):
        if symbol not in listing or not listing[symbol]:
            faults.append(f"{symbol}: function not found in the program")
            continue
        found = check(isa, listing[symbol])
        faults += found
        if not found:
            lines.append(f"ok {symbol}: {line}")
    return lines, faults
