"""riscv64 for the timed-loop proof: registers and instructions as GNU objdump
prints them, and what each does to registers and memory.
Decides nothing about what a timed loop must do: reader.py holds that.
"""

import re

from reader import (
    Access, ListedInsn, Lin, branched, fp_op, get_by_kind, opaque, product,
    put_by_kind, register_kind, shown
)

NAME = "riscv64"
ELF_MACHINE = 243
OBJDUMP_OPTIONS = ()
STACK_POINTER = "sp"
ARGUMENTS = ("a0", "a1", "a2")

# The integer registers by their ABI names, as objdump prints them; x0 is
# the zero register, which reads as 0 and discards what is written to it.
GPRS = ["ra", "sp", "gp", "tp", "t0", "t1", "t2", "s0", "s1"] + [f"a{i}" for i in range(8)] + \
    [f"s{i}" for i in range(2, 12)] + [f"t{i}" for i in range(3, 7)]
FPRS = [f"ft{i}" for i in range(12)] + [f"fs{i}" for i in range(12)] + [f"fa{i}" for i in range(8)]
ALIASES = {"fp": "s0", "x0": "zero", **{f"x{i}": name for i, name in enumerate(["zero"] + GPRS[:31])}}

# The registers a call may change (the calling convention's caller-saved ones).
CALL_CLOBBERED = ["ra", "t0", "t1", "t2"] + [f"a{i}" for i in range(8)] + [f"t{i}" for i in range(3, 7)] + \
    [f"ft{i}" for i in range(12)] + [f"fa{i}" for i in range(8)]

# Loads and stores of one register: mnemonic -> (bytes, register class).
LOADS = {"lb": (1, "gpr"), "lbu": (1, "gpr"), "lh": (2, "gpr"), "lhu": (2, "gpr"), "lw": (4, "gpr"),
         "lwu": (4, "gpr"), "ld": (8, "gpr"), "flh": (2, "fp"), "flw": (4, "fp"), "fld": (8, "fp"),
         "flq": (16, "fp")}
STORES = {"sb": (1, "gpr"), "sh": (2, "gpr"), "sw": (4, "gpr"), "sd": (8, "gpr"), "fsh": (2, "fp"),
          "fsw": (4, "fp"), "fsd": (8, "fp"), "fsq": (16, "fp")}
CONDITIONAL = re.compile(r"^b(eq|ne|lt|ge|ltu|geu|gt|le|gtu|leu)z?$")
FUSED = re.compile(r"^f(n?madd|n?msub)\.")
# Atomic and reserved accesses, cache-block operations and prefetches: never
# plain loads or stores.
ATOMIC = re.compile(r"^(lr|sc|amo\w+)\.")
CACHE = re.compile(r"^(prefetch|cbo)\.")
VECTOR = re.compile(r"^v[a-z]")


class Operand:
    """A register, an immediate, a memory operand (offset(base)) or a code
    address."""

    def __init__(self, text):
        self.text = text
        self.reg = self.imm = self.mem = self.label = None
        memory = re.match(r"^(-?(?:0x[0-9a-f]+|\d+))?\((\w+)\)$", text)
        if memory:
            self.mem = (int(memory[1] or "0", 0), ALIASES.get(memory[2], memory[2]))
        elif re.match(r"^-?(0x[0-9a-f]+|\d+)$", text):
            self.imm = int(text, 0)
        elif re.match(r"^[0-9a-f]+ <", text):
            self.label = int(text.split()[0], 16)
        else:
            self.reg = ALIASES.get(text, text)
        self.unknown = self.reg is None and self.imm is None and self.mem is None and self.label is None

    def kind(self):
        """The register's class: gpr, fp, zero, vector or None."""
        return "zero" if self.reg == "zero" else register_kind(self.reg, GPRS, FPRS)


class Insn(ListedInsn):
    @staticmethod
    def operands(rest):
        return [Operand(piece.strip()) for piece in split_operands(rest)] if rest else []

    def is_branch(self):
        return bool(CONDITIONAL.match(self.mnemonic)) or \
            self.mnemonic in ("j", "jal", "jr", "jalr", "ret", "call", "tail")

    def is_call(self):
        # jal and jalr link into ra unless they name another register first.
        linked = self.mnemonic in ("jal", "jalr") and not (len(self.ops) > 1 and self.ops[0].reg == "zero")
        return self.mnemonic == "call" or linked

    def is_conditional(self):
        return bool(CONDITIONAL.match(self.mnemonic))

    def is_jump(self):
        return self.mnemonic == "j" or self.mnemonic == "jal" and len(self.ops) > 1 and self.ops[0].reg == "zero"

    def is_return(self):
        return self.mnemonic == "ret"

    def __str__(self):
        return shown(self, "#")


def split_operands(text):
    return [piece for piece in text.split(",")]


# An instruction from its address and its text in the listing.
parse = Insn


# ---------------------------------------------------------------------------
# Symbolic execution of one instruction.


# The value of an operand: a Lin for integers, a tree for a double.
get = get_by_kind


def memory_access(insn, state, accesses, load_value):
    """A load or store of one register."""
    m, ops = insn.mnemonic, insn.ops
    if len(ops) != 2 or ops[1].mem is None:
        accesses.append(Access("other", insn))
        return
    offset, base = ops[1].mem
    address = (state.gpr[base] if base in GPRS else Lin() if base == "zero" else Lin.sym(opaque())) + offset
    data = ops[0]
    if m in LOADS:
        width, kind = LOADS[m]
        via = kind if data.kind() == kind else "other"
        access = Access("load", insn, address, width, via, None, address.is_const(), STACK_POINTER)
        accesses.append(access)
        access.value = load_value(access)
        if kind == "fp":
            put_by_kind(state, data, access.value if width == 8 else opaque())
        else:
            # A byte or half-word is widened: its register holds another value.
            put_by_kind(state, data, Lin.sym(access.value) if width >= 4 else Lin.sym(opaque()))
    else:
        width, kind = STORES[m]
        via = "zero" if data.kind() == "zero" else kind if data.kind() == kind else "other"
        accesses.append(Access("store", insn, address, width, via, get(state, data), address.is_const(),
                               STACK_POINTER))


def shifted(value, op, amount):
    """value << amount (sll) or value >> amount (srl), the latter only when
    it divides every term exactly: a 32-bit index widened as unsigned."""
    if not isinstance(value, Lin) or amount is None:
        return Lin.sym(opaque())
    if op == "sll":
        return (2 ** amount) * value
    divisor = 2 ** amount
    if value.const % divisor or any(c % divisor for c in value.terms.values()):
        return Lin.sym(opaque())
    return Lin({s: c // divisor for s, c in value.terms.items()}, value.const // divisor)


def execute(insn, state, accesses, load_value):
    """Applies insn to state and appends its memory accesses. load_value(access)
    gives the symbol a load produces."""
    m, ops = insn.mnemonic, insn.ops
    if m in ("nop", "fence", "fence.i", "fence.tso", "pause"):
        return
    if branched(insn, state, accesses, CALL_CLOBBERED):
        return
    if m in LOADS or m in STORES:
        memory_access(insn, state, accesses, load_value)
        return
    if any(op.mem is not None for op in ops) or ATOMIC.match(m) or CACHE.match(m):
        accesses.append(Access("rmw" if ATOMIC.match(m) else "other", insn))
        if ops and ops[0].mem is None:
            put_by_kind(state, ops[0], Lin.sym(opaque()))
        return
    if not ops or any(op.unknown for op in ops):
        return
    dest, sources = ops[0], ops[1:]
    values = [get(state, op) for op in sources]
    if dest.kind() == "fp":
        fp = {"fmul.d": "mul", "fadd.d": "add", "fsub.d": "sub", "fdiv.d": "div"}
        if m in fp and len(values) == 2:
            put_by_kind(state, dest, fp_op(fp[m], values[0], values[1]))
        elif m == "fmv.d" and len(values) == 1 and sources[0].kind() == "fp":
            put_by_kind(state, dest, values[0])
        else:
            put_by_kind(state, dest, opaque())
        return
    if dest.kind() != "gpr":
        return
    if not all(isinstance(v, Lin) for v in values):
        put_by_kind(state, dest, Lin.sym(opaque()))
        return
    # objdump names an immediate form after its register form (add for addi,
    # sll for slli); the last operand tells them apart. The 32-bit forms (addw)
    # keep the low 32 bits, which is all a stored 32-bit value holds and all
    # an element index ever needs.
    base = m[:-1] if m.endswith("w") and m not in ("sw",) else m
    base = base[:-1] if base in ("addi", "slli", "srli", "andi", "ori", "xori") else base
    if m in ("li", "mv", "sext.w", "zext.w") and len(values) == 1:
        result = values[0]
    elif m == "lui" and len(values) == 1 and values[0].is_const():
        result = Lin(const=values[0].const << 12)
    elif m == "auipc" and len(values) == 1 and values[0].is_const():
        upper = values[0].const - (1 << 20) if values[0].const >= 1 << 19 else values[0].const
        result = Lin(const=insn.address + (upper << 12))
    elif base == "add" and len(values) == 2:
        result = values[0] + values[1]
    elif base == "sub" and len(values) == 2:
        result = values[0] - values[1]
    elif base == "neg" and len(values) == 1:
        result = (-1) * values[0]
    elif base in ("sll", "srl") and len(values) == 2 and values[1].is_const():
        result = shifted(values[0], base, values[1].const)
    elif base == "mul" and len(values) == 2 and product(values[0], values[1]) is not None:
        result = product(values[0], values[1])
    else:
        result = Lin.sym(opaque())
    put_by_kind(state, dest, result)


# How messages name an integer register and a zero store.
REGISTER_WORDS = {"gpr": "an integer register", "zero": "the zero register"}


def is_plain_load(insn):
    return insn.mnemonic in LOADS


# The floating-point mnemonics of a double kernel: register moves, and its
# arithmetic, each a single operation (never fused).
FP_MNEMONICS = {"move": {"fmv.d"}, "mul": {"fmul.d"}, "add": {"fadd.d"}}


def banned(insn, fp_allowed):
    """What makes an instruction wrong in a timed function wherever it stands,
    or None: the reader adds calls and jumps out of the function."""
    m = insn.mnemonic
    if FUSED.match(m):
        return "fused multiply-add"
    if VECTOR.match(m) or any(op.kind() == "vector" for op in insn.ops):
        return "vector instruction"
    if ATOMIC.match(m):
        return "atomic or reserved access"
    if CACHE.match(m):
        return "prefetch or cache-block operation"
    if m.startswith("f") and not m.startswith("fence") and m not in LOADS and m not in STORES and \
            m not in fp_allowed:
        return "unexpected floating-point instruction"
    if m in ("ecall", "ebreak", "unimp", "c.unimp"):
        return "trap or system call"
    return None
