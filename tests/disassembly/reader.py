"""The part of the timed-loop proof that holds on every instruction set.

Reads GNU objdump listings and follows the code symbolically; what an
instruction does is left to one small module per instruction set (x86_64.py,
aarch64.py, riscv64.py, ppc64.py, s390x.py), which parses and classifies its
instructions; the loops over a listing, what each timed loop must do and
every message are here. Never decides what an instruction means itself.

Each timed loop is a function of its own: an outer loop over the repetitions
around an inner loop whose body is one step, straight-line code. For every
such function the checker finds the inner loop and executes one pass of its
body symbolically: register values are kept as linear sums of the values the
registers held when the step began, so that every memory access resolves to
"array + index * element size + byte offset", whatever registers and address
arithmetic the compiler chose. The resolved list of accesses, in program
order, with their width and the kind of register they go through, must be
exactly the step's list in timed_loops(); in the kernels every stored value
must also be the right combination of that element's loads. The code before
the loops is followed from the entry to learn which argument each base
register holds and that the first step starts at element 0.

An instruction-set module provides:
  NAME, ELF_MACHINE         its name and ELF e_machine number
  OBJDUMP_OPTIONS           objdump options for its listing
  GPRS, FPRS                full names of its integer and floating-point registers
  STACK_POINTER             the name of the stack pointer in GPRS
  ARGUMENTS                 the registers of the first three pointer arguments
  REGISTER_WORDS            how messages name its registers where the words
                            of VIA_WORDS below do not fit (an SSE register)
  parse(address, text)      an instruction with mnemonic, target and the methods
                            is_branch, is_call, is_conditional, is_jump and
                            is_return (a conditional return is both of the last)
  execute(insn, state, accesses, load_value)
                            what the instruction does to registers and memory
  is_plain_load(insn)       a load that only moves (not folded into arithmetic)
  FP_MNEMONICS              the floating-point mnemonics a double kernel may
                            use for each of its operations ("move", "mul",
                            "add"), each a single operation (never fused)
  banned(insn, fp_allowed)  what makes an instruction wrong in a timed function
                            wherever it stands (a vector register, a fused
                            multiply-add, a prefetch), or None
"""

import itertools
import re
import struct
import subprocess

SKIP = 77

# The C names of the program's timed functions, the same on every target
# whatever their parameters: fix_ (uint32_t) or real_ (double), then the
# loop; and the object that holds the double scalar of Scale and Triad.
SWEEPS = ("write", "read")
KERNELS = ("copy", "scale", "add", "triad")
SCALAR = "real_scalar"

# What an access goes through ("via"), in words; a module may name its own.
# fp: a floating-point register; zero: a zero register or the immediate 0.
VIA_WORDS = {"gpr": "a general-purpose register", "fp": "a floating-point register", "zero": "zero",
             "immediate": "an immediate other than 0", "extended": "a register of another width",
             "vector": "a vector register", "other": "a folded or unknown operand"}

# ---------------------------------------------------------------------------
# Linear sums of symbols, for addresses and integer values.


class Lin:
    """sum(coefficient * symbol) + constant; symbols are tuples."""

    __slots__ = ("terms", "const")

    def __init__(self, terms=None, const=0):
        self.terms = {s: c for s, c in (terms or {}).items() if c != 0}
        self.const = const

    @staticmethod
    def sym(symbol):
        return Lin({symbol: 1})

    def __add__(self, other):
        other = other if isinstance(other, Lin) else Lin(const=other)
        terms = dict(self.terms)
        for s, c in other.terms.items():
            terms[s] = terms.get(s, 0) + c
        return Lin(terms, self.const + other.const)

    def __rmul__(self, factor):
        return Lin({s: c * factor for s, c in self.terms.items()}, self.const * factor)

    def __sub__(self, other):
        return self + (-1) * other

    def is_const(self):
        return not self.terms

    def same_mod_2_32(self, other):
        diff = self - other
        return diff.const % 2**32 == 0 and all(c % 2**32 == 0 for c in diff.terms.values())

    def __repr__(self):
        pieces = [f"{c}*{'.'.join(map(str, s))}" for s, c in self.terms.items()]
        return " + ".join(pieces + [hex(self.const)]) if pieces else hex(self.const)


_opaque_ids = itertools.count()


def opaque():
    """A value the checker does not follow: never a valid address part."""
    return ("opaque", next(_opaque_ids))


# Floating-point values are trees; + and * commute exactly in IEEE arithmetic,
# so their operands are kept in a fixed order, but nothing is re-associated.
def fp_op(op, x, y):
    if op in ("add", "mul"):
        x, y = sorted((x, y), key=repr)
    return (op, x, y)


# ---------------------------------------------------------------------------
# What the instruction-set modules produce.


class Access:
    """One memory access: kind is load, store, rmw (read-modify-write),
    stack (push, pop, ret), call, string or other. `fixed` marks an address
    fixed in the program's image (rip-relative, or built by adrp)."""

    def __init__(self, kind, insn, address=None, width=None, via=None, value=None, fixed=False, stack_pointer=None):
        self.kind, self.insn, self.address, self.width, self.via = kind, insn, address, width, via
        self.value = value  # stored value, or the symbol a load produced
        self.fixed = fixed
        # in the stack frame: at a fixed distance from the entry's stack pointer
        self.stack = address is not None and stack_pointer is not None and \
            address.terms.get(("entry", stack_pointer)) == 1 and len(address.terms) == 1
        self.array = self.offset = self.index = None  # set by resolve()


class State:
    """Register values: integer registers as Lin, floating-point ones as trees."""

    def __init__(self, gpr, fp):
        self.gpr, self.fp, self.written = dict(gpr), dict(fp), set()


def scratch_state(isa):
    return State({r: Lin.sym(("x", r)) for r in isa.GPRS}, {x: ("x", x) for x in isa.FPRS})


def fp_mnemonics(isa, operations):
    """The floating-point mnemonics a double kernel of `operations` may use."""
    return set().union(*(isa.FP_MNEMONICS[o] for o in operations))


def touches_memory(isa, insn):
    accesses = []
    isa.execute(insn, scratch_state(isa), accesses, lambda access: opaque())
    return bool(accesses)


# ---------------------------------------------------------------------------
# Chores of the instruction-set modules that are the same on several: they
# keep register values and text, and say nothing of what an instruction does.


def get_by_kind(state, op):
    """The value of an operand: its constant (an immediate, or the address a
    label names), else what its register holds by the operand's kind(): a Lin
    for an integer register (0 for a zero register), a tree for a
    floating-point one, else a value the checker does not follow."""
    if op.imm is not None:
        return Lin(const=op.imm)
    if getattr(op, "label", None) is not None:
        return Lin(const=op.label)
    kind = op.kind()
    if kind == "zero":
        return Lin()
    if kind == "gpr":
        return state.gpr[op.reg]
    if kind == "fp":
        return state.fp[op.reg]
    return Lin.sym(opaque())


def put_by_kind(state, op, value):
    """Writes `value` into the register of `op` by the operand's kind(): an
    integer register holds a Lin and a floating-point one a tree, so any other
    value becomes one the checker does not follow. Other operands keep
    nothing."""
    if op is None or op.reg is None:
        return
    kind = op.kind()
    if kind == "gpr":
        state.gpr[op.reg] = value if isinstance(value, Lin) else Lin.sym(opaque())
        state.written.add(op.reg)
    elif kind == "fp":
        state.fp[op.reg] = value if not isinstance(value, Lin) else opaque()
        state.written.add(op.reg)


def clobber(state, names):
    """The registers `names` (full names) now hold values nobody follows."""
    for name in names:
        if name in state.gpr:
            state.gpr[name] = Lin.sym(opaque())
        else:
            state.fp[name] = opaque()
        state.written.add(name)


def split_at_commas(text, opening="(", closing=")"):
    """Operands separated by the commas that stand outside brackets, those of
    `opening` and `closing`."""
    pieces, depth, current = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            pieces.append(current.strip())
            current = ""
            continue
        depth += ch in opening
        depth -= ch in closing
        current += ch
    if current.strip():
        pieces.append(current.strip())
    return pieces


def mnemonic_and_operands(text, comment_mark):
    """An instruction's mnemonic and the text of its operands, up to the
    comment that `comment_mark` starts: objdump puts a tab between them, or a
    blank."""
    code = text.split(comment_mark)[0].strip()
    mnemonic, _, rest = code.partition("\t") if "\t" in code else code.partition(" ")
    return mnemonic.strip(), rest.strip()


def branch_target(insn):
    """Where a branch goes: the address of its first label operand, or None
    for a branch to a register and for any other instruction."""
    if not insn.is_branch():
        return None
    labels = [op.label for op in insn.ops if op.label is not None]
    return labels[0] if labels else None


class ListedInsn:
    """One instruction as objdump lists it: its address, its text, its
    mnemonic, its operands and where it branches. An instruction-set module
    derives its Insn from this, with the mark that starts objdump's comments
    (COMMENT_MARK) and operands(text), which reads the text of the operands
    into that module's Operands; it adds what its branches are."""

    COMMENT_MARK = "#"

    def __init__(self, address, text):
        self.address = address
        self.text = text
        self.mnemonic, rest = mnemonic_and_operands(text, self.COMMENT_MARK)
        self.ops = self.operands(rest)
        self.target = branch_target(self)


def register_kind(reg, gprs, fprs, vector=r"^v\d+$"):
    """The class of a register as a listing names it: "gpr" among `gprs`,
    "fp" among `fprs`, "vector" when its name matches `vector`, else None."""
    if reg in gprs:
        return "gpr"
    if reg in fprs:
        return "fp"
    if reg is not None and re.match(vector, reg):
        return "vector"
    return None


def branched(insn, state, accesses, call_clobbered):
    """Whether insn is a branch, which touches no memory; a call is recorded
    as an access, and the registers `call_clobbered` it may change lose
    their values."""
    if not insn.is_branch():
        return False
    if insn.is_call():
        accesses.append(Access("call", insn))
        clobber(state, call_clobbered)
    return True


def product(a, b):
    """The product of two values when either is a constant, else None."""
    if a.is_const():
        return a.const * b
    if b.is_const():
        return b.const * a
    return None


def shown(insn, comment_mark):
    """An instruction as messages name it: its text up to the comment that
    `comment_mark` starts, blanks folded, and its address."""
    return f"`{' '.join(insn.text.split(comment_mark)[0].split())}` at {insn.address:x}"


# ---------------------------------------------------------------------------
# What each timed loop must do.


class Expected:
    def __init__(self, kind, array, offset, width, via):
        self.kind, self.array, self.offset, self.width, self.via = kind, array, offset, width, via

    def matches(self, access):
        return (access.kind, access.array, access.offset, access.width, access.via) == \
            (self.kind, self.array, self.offset, self.width, self.via)


def via_words(isa, via):
    return isa.REGISTER_WORDS.get(via) or VIA_WORDS.get(via, via)


def describe(isa, kind, array, offset, width, via):
    where = f"{array}+{offset:#x}" if array is not None else "an address that is not array + offset"
    size = f"an {width}-byte" if width == 8 else f"a {width}-byte"
    if kind == "load":
        return f"{size} load of {where} into {via_words(isa, via)}"
    if kind == "store":
        return f"{size} store of {via_words(isa, via)} to {where}"
    return {"rmw": f"a read-modify-write of {where}", "stack": "a stack access", "call": "a call",
            "string": "a string instruction", "pair": "a load or store of a register pair"}.get(
                kind, "a memory access of unknown form")


class TimedLoop:
    def __init__(self, symbol, arrays, step, advance, fp, plain_loads=True, values=None, scalar=False):
        self.symbol = self.title = symbol
        self.arrays = arrays  # argument register -> array name
        self.step = step  # the Expected accesses of one step, in order
        self.advance = advance  # bytes from one step to the next
        self.fp = fp  # the floating-point mnemonics the function may use at all
        self.plain_loads = plain_loads  # loads only as moves, not folded into arithmetic
        self.values = values  # element loads -> value stored, per kernel
        self.scalar = scalar  # reads the double scalar once before its loops


S = ("scalar",)


def timed_loops(isa):
    """Every timed loop of the program and what one step of it must do."""

    def sweep(name, element_size, kind, width, count, via, fp):
        prefix = "fix" if element_size == 4 else "real"
        step = [Expected(kind, "block", width * k, width, via) for k in range(count)]
        return TimedLoop(f"{prefix}_{name}_passes", {isa.ARGUMENTS[0]: "block"}, step, 64 * element_size, fp)

    def kernel(name, loads, store, integer_value, real_value, operations):
        loops = []
        for prefix, size, via, value in (("fix", 4, "gpr", integer_value), ("real", 8, "fp", real_value)):
            step = []
            for k in range(32):
                step += [Expected("load", array, k * size, size, via) for array in loads]
                step.append(Expected("store", store, k * size, size, via))
            arrays = dict(zip(isa.ARGUMENTS, "abc"))
            real = prefix == "real"
            loops.append(TimedLoop(f"{prefix}_{name}_passes", arrays, step, 32 * size,
                                   fp_mnemonics(isa, operations) if real else set(), plain_loads=False,
                                   values=value, scalar=real and "mul" in operations))
        return loops

    loops = [
        # sweep, element size, access kind, width, accesses per step, through,
        # floating-point mnemonics allowed
        sweep("write", 4, "store", 4, 64, "zero", set()),
        sweep("read", 4, "load", 4, 64, "gpr", set()),
        sweep("write", 8, "store", 4, 128, "zero", set()),
        sweep("read", 8, "load", 8, 64, "fp", fp_mnemonics(isa, {"move"})),
        # kernel, arrays loaded per element in order, array stored, value
        # stored (integer, double) from the element's loads L, its operations
        *kernel("copy", ["a"], "c", lambda L: Lin.sym(L["a"]), lambda L: L["a"], {"move"}),
        *kernel("scale", ["c"], "b", lambda L: 3 * Lin.sym(L["c"]), lambda L: fp_op("mul", S, L["c"]),
                {"move", "mul"}),
        *kernel("add", ["a", "b"], "c", lambda L: Lin.sym(L["a"]) + Lin.sym(L["b"]),
                lambda L: fp_op("add", L["a"], L["b"]), {"move", "add"}),
        *kernel("triad", ["b", "c"], "a", lambda L: Lin.sym(L["c"]) + 3 * Lin.sym(L["b"]),
                lambda L: fp_op("add", L["c"], fp_op("mul", S, L["b"])), {"move", "mul", "add"}),
    ]
    assert {loop.symbol for loop in loops} == {f"{p}_{n}_passes" for p in ("fix", "real") for n in SWEEPS + KERNELS}
    return loops


# ---------------------------------------------------------------------------
# Reading the executable.


def run(objdump, *args):
    result = subprocess.run([objdump, *args], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{objdump} {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def elf_header(path):
    """(class, machine, byte order) from the ELF header: class 2 is 64-bit,
    the byte order "<" or ">" for struct (s390x is big-endian)."""
    with open(path, "rb") as f:
        header = f.read(20)
    if len(header) < 20 or header[:4] != b"\x7fELF" or header[5] not in (1, 2):
        raise RuntimeError(f"{path} is not an ELF executable")
    order = "<" if header[5] == 1 else ">"
    return header[4], struct.unpack_from(order + "H", header, 18)[0], order


def elf_machine(path):
    return elf_header(path)[:2]


def listing_text(isa, objdump, path):
    return run(objdump, "-d", "--no-show-raw-insn", *isa.OBJDUMP_OPTIONS, "-j", ".text", path)


def functions(isa, listing):
    """symbol -> list of instructions, from objdump -d output."""
    result, current = {}, None
    for line in listing.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if header:
            current = result.setdefault(header[1], [])
            continue
        insn = re.match(r"^\s*([0-9a-f]+):\t(.*)$", line)
        if insn and current is not None:
            current.append(isa.parse(int(insn[1], 16), insn[2].strip()))
        elif not line.strip() or line.startswith("Disassembly"):
            current = None
    return result


class Image:
    """The data of the executable: where its objects are (the symbol table),
    and the bytes of .rodata and .data, where g++ keeps a const volatile
    object (it never treats one as read-only), in the program's byte order."""

    SECTIONS = (".rodata", ".data")

    def __init__(self, objdump, path):
        self.objdump, self.path = objdump, path
        self.byte_order = elf_header(path)[2]
        self.sections = {}
        for line in run(objdump, "-h", path).splitlines():
            fields = line.split()
            if len(fields) > 4 and fields[1] in self.SECTIONS:
                self.sections[fields[1]] = (int(fields[3], 16), int(fields[2], 16))
        self.objects = {}  # name -> (address, size) of every data object
        for line in run(objdump, "-t", path).splitlines():
            # address, seven flag characters (O: an object), section, size,
            # a visibility perhaps, the name
            symbol = re.match(r"^([0-9a-f]+) (.{7}) \S+\t([0-9a-f]+)\s+(?:\.\w+\s+)?(\S+)$", line)
            if symbol and "O" in symbol[2]:
                self.objects[symbol[4]] = (int(symbol[1], 16), int(symbol[3], 16))

    def section_of(self, address, size):
        for name, (start, length) in self.sections.items():
            if start <= address and address + size <= start + length:
                return name
        return None

    def in_data(self, address, size):
        return self.section_of(address, size) is not None

    def read_double(self, address):
        dump = run(self.objdump, "-s", "-j", self.section_of(address, 8), f"--start-address={address:#x}",
                   f"--stop-address={address + 8:#x}", self.path)
        data = b""
        for line in dump.splitlines():
            m = re.match(r"^ ([0-9a-f]+) ((?:[0-9a-f]{2,8} ?)+)", line)
            if m:
                data += bytes.fromhex(m[2].replace(" ", ""))
        return struct.unpack(self.byte_order + "d", data[:8])[0] if len(data) >= 8 else None


# ---------------------------------------------------------------------------
# Checking one function.


class Fault(Exception):
    pass


def find_loops(isa, insns, title):
    """[(inner, nest)]: for every inner loop that accesses memory, the index
    ranges [first, last] of it and of the outermost loop around it."""
    position = {insn.address: i for i, insn in enumerate(insns)}

    def falls_through(s, e):  # a backward jump to code that returns is no loop
        return not any(insn.is_return() or insn.is_jump() and
                       not insns[s].address <= insn.target <= insns[e].address for insn in insns[s:e])

    loops = []
    for i, insn in enumerate(insns):
        if insn.target is not None and insn.target <= insn.address and insn.target in position and \
                falls_through(position[insn.target], i):
            loops.append((position[insn.target], i))
    innermost = [(s, e) for s, e in loops if not any((s2, e2) != (s, e) and s <= s2 and e2 <= e for s2, e2 in loops)]
    # A loop that touches no memory (one that only counts the repetitions of
    # an empty walk) is bookkeeping. Every other one is a step loop; there is
    # one per copy of the repetition loop's body, should the compiler unroll it.
    steps = [(s, e) for s, e in innermost if any(touches_memory(isa, insn) for insn in insns[s:e + 1])]
    if not steps:
        raise Fault(f"{title}: no inner loop accesses memory")
    result = []
    for start, end in steps:
        for insn in insns[start:end]:
            if insn.is_branch():
                raise Fault(f"{title}: the step is not straight-line code: {insn}")
        if not insns[end].is_conditional():
            raise Fault(f"{title}: the inner loop does not end in a test of its bound: {insns[end]}")
        around = [(s, e) for s, e in loops if s <= start and end <= e]
        result.append(((start, end), (min(s for s, _ in around), max(e for _, e in around))))
    return result


def banned_instructions(isa, loop, insns):
    """Instructions the function must not contain at all: the first of each
    kind, and how many there are."""
    low, high = insns[0].address, insns[-1].address
    banned = {}
    for insn in insns:
        kind = isa.banned(insn, loop.fp)
        if kind is None and insn.is_call():
            kind = "call"
        elif kind is None and insn.is_branch() and not insn.is_return() and \
                (insn.target is None or not low <= insn.target <= high):
            kind = "jump out of the function"
        if kind is not None:
            banned.setdefault(kind, []).append(insn)
    return [f"{loop.title}: {kind} {found[0]}" + (f" (and {len(found) - 1} more)" if len(found) > 1 else "")
            for kind, found in banned.items()]


def check_function(isa, loop, insns, image):
    """Returns a list of fault messages (empty when the function is right)."""
    faults = banned_instructions(isa, loop, insns)
    if faults:
        return faults
    title = loop.title
    loops = find_loops(isa, insns, title)

    def is_scalar_read(access):
        return access.fixed and loop.scalar and access.kind == "load" and access.via == "fp"

    def read_scalar(access):
        """The symbol of a load before the steps: the scalar when it is one."""
        if not (is_scalar_read(access) and access.width == 8):
            return opaque()
        address = access.address.const
        where = image.objects.get(SCALAR)
        if where is None or where != (address, 8):
            fault = f"{title}: the scalar is read from {address:#x}, not from {SCALAR}" + \
                (f" at {where[0]:#x}" if where else " (the program has no such object)")
            if fault not in faults:
                faults.append(fault)
        return S

    # Memory accesses outside the steps: the scalar, read once before any
    # loop, and the stack (saved registers, the frame). The stack pointer is
    # followed through the code in address order.
    in_step = set()
    for (start, end), _ in loops:
        in_step.update(range(start, end + 1))
    in_loops = set()
    for _, (start, end) in loops:
        in_loops.update(range(start, end + 1))
    linear = scratch_state(isa)
    linear.gpr[isa.STACK_POINTER] = Lin.sym(("entry", isa.STACK_POINTER))
    scalar_reads = []
    for j, insn in enumerate(insns):
        accesses = []
        isa.execute(insn, linear, accesses, lambda access: opaque())
        if j in in_step:
            continue
        for access in accesses:
            if access.kind == "stack" or access.stack:
                continue
            if j not in in_loops and is_scalar_read(access):
                scalar_reads.append(insn)
                continue
            where = "in the repetition loop" if j in in_loops else "outside the loops"
            faults.append(f"{title}: memory access {where}, not in a step: {insn}")
    if loop.scalar and len(scalar_reads) != 1:
        faults.append(f"{title}: the scalar is read {len(scalar_reads)} times before the loops, expected once")

    for inner, nest in loops:
        faults += check_step(isa, loop, insns, inner, nest, read_scalar)
    return faults


def walk_to(isa, insns, start, read_scalar):
    """The state at the first arrival at insns[start], following the code
    from the entry: conditional branches are taken only to that instruction,
    so every loop on the way is left after one pass."""
    position = {insn.address: i for i, insn in enumerate(insns)}
    state = State({r: Lin.sym(("entry", r)) for r in isa.GPRS}, {x: ("entry", x) for x in isa.FPRS})
    i = 0
    for _ in range(2 * len(insns)):
        if i == start or i >= len(insns) or insns[i].is_return() and not insns[i].is_conditional():
            break
        insn = insns[i]
        isa.execute(insn, state, [], read_scalar)
        if insn.is_branch() and insn.target == insns[start].address:
            i = start
        elif insn.is_jump():
            i = position.get(insn.target, len(insns))
        else:
            i += 1
    return state if i == start else None


def check_step(isa, loop, insns, inner, nest, read_scalar):
    start, end = inner
    head = insns[start]
    step_name = f"{loop.title}: step {head.address:x}-{insns[end].address:x}"
    first = walk_to(isa, insns, start, read_scalar)
    if first is None:
        return [f"{step_name}: no path from the entry reaches it"]

    # A register the loops change holds, at a step, the value it had when the
    # step began; any other, the value it had when the loops were entered.
    # A changing register that first points into an array is a pointer
    # walked through it: its value is that first pointer plus how far it has
    # moved, so that its accesses still read as array + index + offset.
    written = set()
    for insn in insns[nest[0]:nest[1] + 1]:
        scratch = scratch_state(isa)
        isa.execute(insn, scratch, [], lambda access: opaque())
        written |= scratch.written
    pointers = {r: first.gpr[r] for r in written & set(isa.GPRS) if points_into(first.gpr[r], loop.arrays)}
    state = State({r: pointers.get(r, Lin()) + Lin.sym(("head", r)) if r in written else first.gpr[r]
                   for r in isa.GPRS},
                  {x: ("head", x) if x in written else first.fp[x] for x in isa.FPRS})
    accesses = []
    for insn in insns[start:end]:
        isa.execute(insn, state, accesses, lambda access: ("load", len(accesses) - 1))
    for access in accesses:
        resolve(access, loop.arrays)
        if access.kind == "load" and loop.plain_loads and not isa.is_plain_load(access.insn):
            access.via = "other"

    faults = []
    for kind in ("load", "store"):
        found = sum(a.kind == kind for a in accesses)
        wanted = sum(e.kind == kind for e in loop.step)
        if found != wanted:
            faults.append(f"{step_name}: {found} {kind}s, expected {wanted}")
    for n, (access, expected) in enumerate(itertools.zip_longest(accesses, loop.step)):
        if access is None or expected is None or not expected.matches(access):
            found = f"{access.insn}, {describe(isa, access.kind, access.array, access.offset, access.width, access.via)}" \
                if access else "the end of the step"
            want = describe(isa, expected.kind, expected.array, expected.offset, expected.width, expected.via) \
                if expected else "the end of the step"
            return faults + [f"{step_name}: access {n + 1}: expected {want}; found {found}"]

    # Every access of a step at a fixed offset from the step's base, which
    # moves on by one step's bytes and starts at the arrays' first element.
    index = Lin(accesses[0].index)
    for n, access in enumerate(accesses):
        if access.index != accesses[0].index:
            return faults + [f"{step_name}: access {n + 1} ({access.insn}) is not at a fixed offset from the "
                             f"step's first element: its index term is {Lin(access.index)}, not {index}"]
    advance, start_index = Lin(), Lin()
    for symbol, coefficient in index.terms.items():
        at_head = pointers.get(symbol[1], Lin()) + Lin.sym(symbol)
        advance = advance + coefficient * (state.gpr[symbol[1]] - at_head)
        # A walked pointer starts where it first points, which its accesses'
        # offsets have already been checked against.
        start_index = start_index + coefficient * (Lin() if symbol[1] in pointers else first.gpr[symbol[1]])
    if not advance.is_const() or advance.const != loop.advance:
        faults.append(f"{step_name}: the next step starts {advance} bytes further, expected {loop.advance}")
    if not start_index.is_const() or start_index.const != 0:
        faults.append(f"{step_name}: the first step starts at byte {start_index} of the arrays, expected 0")

    # What each store of a kernel writes.
    if loop.values is not None:
        loads_at = {}
        for n, access in enumerate(accesses):
            if access.kind == "load":
                loads_at[access.offset, access.array] = ("load", n)
                continue
            wanted = loop.values({array: loads_at.get((access.offset, array)) for array in "abc"})
            if not (access.value.same_mod_2_32(wanted) if isinstance(wanted, Lin) and
                    isinstance(access.value, Lin) else access.value == wanted):
                faults.append(f"{step_name}: element {access.offset // access.width} stores a value that is "
                              f"not the kernel's result of its loads: {access.insn}")
    return faults


def points_into(value, arrays):
    """Whether a value is an array's first element plus a constant."""
    return isinstance(value, Lin) and len(value.terms) == 1 and \
        all(s[0] == "entry" and s[1] in arrays and c == 1 for s, c in value.terms.items())


def resolve(access, arrays):
    """Splits the address into array, index term and byte offset."""
    if access.address is None:
        return
    bases = [s for s in access.address.terms if s[0] == "entry" and s[1] in arrays]
    others = {s: c for s, c in access.address.terms.items() if s not in bases}
    if len(bases) != 1 or access.address.terms[bases[0]] != 1 or access.fixed or \
            any(s[0] != "head" for s in others):
        return
    access.array = arrays[bases[0][1]]
    access.offset = access.address.const
    access.index = others


def check_listing(isa, listing, image):
    """Every timed loop of a listing checked: (lines to print, faults)."""
    lines, faults = [], []
    for loop in timed_loops(isa):
        if loop.symbol not in listing or not listing[loop.symbol]:
            faults.append(f"{loop.title}: function {loop.symbol} not found in the program")
            continue
        try:
            found = check_function(isa, loop, listing[loop.symbol], image)
        except Fault as fault:
            found = [str(fault)]
        faults += found
        if not found:
            loads = sum(e.kind == "load" for e in loop.step)
            stores = sum(e.kind == "store" for e in loop.step)
            scalar = f"; the scalar {image.read_double(image.objects[SCALAR][0])} read once" if loop.scalar else ""
            lines.append(f"ok {loop.title}: {loads} loads, {stores} stores per step{scalar}")
    return lines, faults
