"""aarch64 for the timed-loop proof: registers and instructions as GNU objdump
prints them, and what each does to registers and memory.
Decides nothing about what a timed loop must do: reader.py holds that.
"""

import re

from reader import (
    Access, ListedInsn, Lin, branched, fp_op, opaque, product, shown,
    split_at_commas
)

NAME = "aarch64"
ELF_MACHINE = 183
OBJDUMP_OPTIONS = ()
STACK_POINTER = "sp"
ARGUMENTS = ("x0", "x1", "x2")

GPRS = [f"x{i}" for i in range(31)] + ["sp"]
FPRS = [f"v{i}" for i in range(32)]

# Register name -> (full name, width in bytes, class); the zero register
# reads as 0 and discards what is written to it.
REGISTERS = {"sp": ("sp", 8, "gpr"), "wsp": ("sp", 4, "gpr"), "xzr": (None, 8, "zero"), "wzr": (None, 4, "zero")}
for _i in range(31):
    REGISTERS.update({f"x{_i}": (f"x{_i}", 8, "gpr"), f"w{_i}": (f"x{_i}", 4, "gpr")})
for _i in range(32):
    REGISTERS.update({f"{prefix}{_i}": (f"v{_i}", width, "fp") for prefix, width in
                      (("b", 1), ("h", 2), ("s", 4), ("d", 8))})
    REGISTERS[f"q{_i}"] = (f"v{_i}", 16, "vector")
VECTOR_REGISTER = re.compile(r"^(v\d+\.|z\d+|p\d+|\{)")

# The registers a call may change (the procedure call standard's
# caller-saved ones).
CALL_CLOBBERED = [f"x{i}" for i in range(19)] + ["x30"] + [f"v{i}" for i in list(range(8)) + list(range(16, 32))]

LOAD_WIDTH = {"ldrb": 1, "ldrsb": 1, "ldurb": 1, "ldursb": 1, "ldrh": 2, "ldrsh": 2, "ldurh": 2, "ldursh": 2,
              "ldrsw": 4, "ldursw": 4, "strb": 1, "sturb": 1, "strh": 2, "sturh": 2}
SINGLE = re.compile(r"^(ldr|ldur|str|stur)(b|h|sb|sh|sw)?$")
PAIR = re.compile(r"^(ldp|stp|ldnp|stnp|ldpsw)$")
# Exclusive, acquire-release and atomic accesses: never plain loads or stores.
ORDERED = re.compile(r"^(ld[a]?x[rp]|st[l]?x[rp]|ldar|stlr|ldapr|ldlar|stllr|cas|swp|ld(add|clr|eor|set|smax|smin|umax|umin)"
                     r"|st(add|clr|eor|set|smax|smin|umax|umin))")
FUSED = re.compile(r"^(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls|bfmla)")
BRANCH = re.compile(r"^(b|bl|br|blr|b\.\w+|cbz|cbnz|tbz|tbnz|ret|reta[ab]|bra\w*|blra\w*)$")
SHIFTS = ("lsl", "lsr", "asr", "ror", "uxtw", "sxtw", "uxtx", "sxtx", "uxtb", "uxth", "sxtb", "sxth")


class Operand:
    """A register (with its shift or extension), an immediate, a memory
    operand ([base, offset or index]) or a code address."""

    def __init__(self, text):
        self.text = text
        self.reg = self.imm = self.mem = self.label = None
        self.shift = None  # (kind, amount)
        self.writeback = False
        if text.startswith("["):
            self.writeback = text.endswith("!")
            inner = text.rstrip("!")
            if inner.endswith("]"):
                self.mem = split_operands(inner[1:-1])
        elif text.startswith("#"):
            self.imm = parse_number(text[1:])
        elif re.match(r"^[0-9a-f]+ <", text):
            self.label = int(text.split()[0], 16)
        else:
            self.reg = text
        self.unknown = self.reg is None and self.imm is None and self.mem is None and self.label is None or \
            self.mem is not None and not self.mem

    def register(self):
        return REGISTERS.get(self.reg, (None, None, "vector" if self.reg and VECTOR_REGISTER.match(self.reg) else None))


def parse_number(text):
    try:
        return int(text, 0)
    except ValueError:
        return None


def split_operands(text):
    """Operands outside brackets and braces; a shift or extension joins the
    operand before it."""
    operands = []
    for piece in split_at_commas(text, "[{", "]}"):
        words = piece.split()
        if words and words[0] in SHIFTS and operands and operands[-1].reg is not None:
            amount = parse_number(words[1].lstrip("#")) if len(words) > 1 else 0
            operands[-1].shift = (words[0], amount)
        elif words and words[0] in SHIFTS and operands and operands[-1].imm is not None and words[0] == "lsl":
            operands[-1].imm = operands[-1].imm << (parse_number(words[1].lstrip("#")) or 0)
        else:
            operands.append(Operand(piece))
    return operands


class Insn(ListedInsn):
    COMMENT_MARK = "//"

    @staticmethod
    def operands(rest):
        return split_operands(rest)

    def is_branch(self):
        return bool(BRANCH.match(self.mnemonic))

    def is_call(self):
        return self.mnemonic in ("bl", "blr") or self.mnemonic.startswith("blra")

    def is_conditional(self):
        return self.mnemonic.startswith(("b.", "cbz", "cbnz", "tbz", "tbnz"))

    def is_jump(self):
        return self.mnemonic == "b"

    def is_return(self):
        return self.mnemonic.startswith("ret")

    def __str__(self):
        return shown(self, "//")


# An instruction from its address and its text in the listing.
parse = Insn


# ---------------------------------------------------------------------------
# Symbolic execution of one instruction.


def get(state, op):
    """The value of an operand: a Lin for integers, a tree for a double."""
    if op.imm is not None:
        return Lin(const=op.imm)
    if op.label is not None:
        return Lin(const=op.label)
    full, width, kind = op.register()
    if kind == "zero":
        value = Lin()
    elif kind == "gpr":
        value = state.gpr[full]
    elif kind == "fp" and width == 8:
        return state.fp[full]
    elif kind in ("fp", "vector"):
        return opaque()
    else:
        return Lin.sym(opaque())
    if op.shift is None:
        return value
    shift, amount = op.shift
    # A 32-bit value widened without its sign, then scaled: an unsigned index.
    if shift in ("lsl", "uxtw", "uxtx") and amount is not None:
        return (2 ** amount) * value
    return Lin.sym(opaque())


def put(state, op, value):
    if op is None or op.reg is None:
        return
    full, width, kind = op.register()
    if kind == "gpr":
        state.gpr[full] = value if isinstance(value, Lin) else Lin.sym(opaque())
        state.written.add(full)
    elif kind == "fp" or kind == "vector" and full is not None:
        state.fp[full] = value if kind == "fp" and width == 8 and not isinstance(value, Lin) else opaque()
        state.written.add(full)


def address_of(mem, state):
    """The address [base, offset or index] names."""
    base = mem[0]
    address = get(state, base) if base.reg is not None else Lin.sym(opaque())
    for part in mem[1:]:
        value = get(state, part)
        address = address + value if isinstance(value, Lin) else Lin.sym(opaque())
    return address


def memory_access(insn, state, accesses, load_value):
    """A load or store of one register, or of a pair."""
    m, ops = insn.mnemonic, insn.ops
    memory = [i for i, op in enumerate(ops) if op.mem is not None]
    literal = m.startswith("ldr") and len(ops) == 2 and ops[1].label is not None
    if not memory and not literal:
        accesses.append(Access("other", insn))
        return
    if literal:  # ldr Rt, <label>: a load from the program's image
        address, mem_index = Lin(const=ops[1].label), 1
    else:
        mem_index = memory[0]
        address = address_of(ops[mem_index].mem, state)
    base = ops[mem_index].mem[0] if not literal else None
    post = ops[mem_index + 1] if mem_index + 1 < len(ops) else None
    fixed = address.is_const()

    if PAIR.match(m):
        on_stack = base is not None and base.reg == "sp"
        accesses.append(Access("stack" if on_stack else "pair", insn, address, None, "other", None, fixed,
                               STACK_POINTER))
        for op in ops[:mem_index]:
            if m.startswith("ld"):
                put(state, op, Lin.sym(opaque()))
    else:
        data = ops[mem_index - 1] if mem_index >= 1 else None
        full, width, kind = data.register() if data is not None else (None, None, None)
        width = LOAD_WIDTH.get(m, width)
        loads = m.startswith("ld")
        if kind == "zero" and not loads:
            via = "zero"
        elif kind in ("gpr", "zero"):  # a load into wzr still reads memory
            via = "gpr" if width == data.register()[1] else "extended"
        else:
            via = kind or "other"
        if loads:
            access = Access("load", insn, address, width, via, None, fixed, STACK_POINTER)
            accesses.append(access)
            access.value = load_value(access)
            if via == "extended":
                put(state, data, Lin.sym(opaque()))
            elif kind == "gpr":
                put(state, data, Lin.sym(access.value))
            else:
                put(state, data, access.value if kind == "fp" and width == 8 else opaque())
        else:
            accesses.append(Access("store", insn, address, width, via, get(state, data), fixed, STACK_POINTER))

    # Pre-index ([base, #n]!) and post-index ([base], #n) write the address back.
    if base is not None and ops[mem_index].writeback:
        put(state, base, address)
    elif base is not None and post is not None and post.imm is not None:
        put(state, base, address + post.imm)


def execute(insn, state, accesses, load_value):
    """Applies insn to state and appends its memory accesses. load_value(access)
    gives the symbol a load produces."""
    m, ops = insn.mnemonic, insn.ops
    if m in ("nop", "hint", "bti", "yield", "paciasp", "autiasp", "pacibsp", "autibsp", "isb", "dmb", "dsb"):
        return
    if branched(insn, state, accesses, CALL_CLOBBERED):
        return
    if SINGLE.match(m) or PAIR.match(m) or m.startswith(("ld", "st", "prfm", "cas", "swp")):
        if SINGLE.match(m) or PAIR.match(m):
            memory_access(insn, state, accesses, load_value)
        else:  # vector structures, exclusive and atomic accesses, prefetches
            accesses.append(Access("rmw" if ORDERED.match(m) else "other", insn))
            for op in ops:
                if op.reg is not None and m.startswith("ld"):
                    put(state, op, Lin.sym(opaque()))
        return
    if any(op.unknown for op in ops):
        accesses.append(Access("other", insn))
        return
    if not ops or m in ("cmp", "cmn", "tst", "ccmp", "ccmn", "fcmp", "fcmpe", "fccmp"):
        return  # flags only
    dest, sources = ops[0], ops[1:]
    values = [get(state, op) for op in sources]
    if dest.register()[2] in ("fp", "vector"):
        fp = {"fmul": "mul", "fadd": "add", "fsub": "sub", "fdiv": "div"}
        if m in fp and len(values) == 2:
            put(state, dest, fp_op(fp[m], values[0], values[1]))
        elif m in ("fmov", "mov") and len(values) == 1 and sources[0].register()[2] == "fp":
            put(state, dest, values[0])
        else:
            put(state, dest, opaque())
        return
    if not all(isinstance(v, Lin) for v in values):
        put(state, dest, Lin.sym(opaque()))
        return
    if m in ("mov", "movz") and len(values) == 1:
        result = values[0]
    elif m in ("adrp", "adr") and len(values) == 1:
        result = values[0]
    elif m in ("add", "adds") and len(values) == 2:
        result = values[0] + values[1]
    elif m in ("sub", "subs") and len(values) == 2:
        result = values[0] - values[1]
    elif m == "neg" and len(values) == 1:
        result = (-1) * values[0]
    elif m == "lsl" and len(values) == 2 and values[1].is_const():
        result = (2 ** values[1].const) * values[0]
    elif m == "ubfiz" and len(values) == 3 and values[1].is_const() and values[2].is_const() and values[2].const >= 32:
        result = (2 ** values[1].const) * values[0]
    elif m == "uxtw" and len(values) == 1:
        result = values[0]
    elif m in ("mul", "madd") and len(values) in (2, 3) and product(values[0], values[1]) is not None:
        multiplied = product(values[0], values[1])
        result = multiplied + values[2] if len(values) == 3 else multiplied
    else:
        result = Lin.sym(opaque())
    put(state, dest, result)


# How messages name a zero store and a vector register.
REGISTER_WORDS = {"zero": "the zero register", "vector": "a vector register"}


def is_plain_load(insn):
    return bool(SINGLE.match(insn.mnemonic))


# The floating-point mnemonics of a double kernel: register moves, and its
# arithmetic, each a single operation (never fused).
FP_MNEMONICS = {"move": {"fmov"}, "mul": {"fmul"}, "add": {"fadd"}}


def banned(insn, fp_allowed):
    """What makes an instruction wrong in a timed function wherever it stands,
    or None: the reader adds calls and jumps out of the function."""
    m = insn.mnemonic
    registers = [op.register() for op in insn.ops if op.reg is not None]
    for op in insn.ops:
        registers += [part.register() for part in op.mem or [] if part.reg is not None]
    if FUSED.match(m):
        return "fused multiply-add"
    if any(kind == "vector" for _, _, kind in registers) or re.match(r"^(ld|st)[1-4]", m):
        return "vector (Advanced SIMD or SVE) instruction"
    if PAIR.match(m) and not any(op.mem and op.mem[0].reg == "sp" for op in insn.ops):
        return "load or store of a register pair"
    if ORDERED.match(m):
        return "exclusive, ordered or atomic access"
    if m.startswith("prfm") or m.startswith("prfum"):
        return "prefetch"
    if (m.startswith("f") or m in ("scvtf", "ucvtf")) and m not in fp_allowed:
        return "unexpected floating-point instruction"
    if m in ("svc", "hvc", "smc", "brk", "udf"):
        return "trap or system call"
    return None
