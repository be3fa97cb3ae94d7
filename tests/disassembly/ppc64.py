"""ppc64 (little-endian, ELFv2) for the timed-loop proof: registers and
instructions as GNU objdump prints them, and what each does to registers and
memory. Decides nothing about what a timed loop must do: reader.py holds that.
"""

import re

from reader import (
    Access, ListedInsn, Lin, branched, fp_op, get_by_kind, opaque, product,
    put_by_kind, register_kind, shown
)

NAME = "ppc64le"
ELF_MACHINE = 21
OBJDUMP_OPTIONS = ()
STACK_POINTER = "r1"
ARGUMENTS = ("r3", "r4", "r5")

# The floating-point registers f0-f31 are the first half of the vector-scalar
# registers (vs0-vs31, named here as f0-f31); vs32-vs63 the second half.
GPRS = [f"r{i}" for i in range(32)]
FPRS = [f"f{i}" for i in range(32)] + [f"vs{i}" for i in range(32, 64)]

# The registers a call may change (the ELFv2 ABI's volatile ones).
CALL_CLOBBERED = ["r0"] + [f"r{i}" for i in range(3, 13)] + [f"f{i}" for i in range(14)] + \
    [f"vs{i}" for i in range(32, 52)]

# Loads and stores of one register, by the name of their displacement form
# (lwz); the indexed (lwzx), update (lwzu) and indexed update (lwzux) forms
# share it: name -> (bytes, register class).
LOADS = {"lbz": (1, "gpr"), "lhz": (2, "gpr"), "lha": (2, "gpr"), "lwz": (4, "gpr"), "lwa": (4, "gpr"),
         "ld": (8, "gpr"), "lhbr": (2, "gpr"), "lwbr": (4, "gpr"), "ldbr": (8, "gpr"), "lfs": (4, "fp"),
         "lfd": (8, "fp"), "lfiwa": (4, "fp"), "lfiwz": (4, "fp"), "lxsd": (8, "fp"), "lxssp": (4, "fp"),
         "lxsiwz": (4, "fp"), "lxsiwa": (4, "fp")}
STORES = {"stb": (1, "gpr"), "sth": (2, "gpr"), "stw": (4, "gpr"), "std": (8, "gpr"), "sthbr": (2, "gpr"),
          "stwbr": (4, "gpr"), "stdbr": (8, "gpr"), "stfs": (4, "fp"), "stfd": (8, "fp"), "stfiw": (4, "fp"),
          "stxsd": (8, "fp"), "stxssp": (4, "fp"), "stxsiw": (4, "fp")}
SINGLE = re.compile(r"^(?P<name>[a-z]+?)(?P<update>u)?(?P<indexed>x)?$")
MULTIPLE = re.compile(r"^(lmw|stmw|lq|stq|lswi|lswx|stswi|stswx|p?lxvp|p?stxvp)$")
RESERVED = re.compile(r"^(l[bhwdq]arx|st[bhwdq]cx\.)$")
CACHE = re.compile(r"^(dcb\w+|icb\w+)$")
FUSED = re.compile(r"^(f(n)?m(add|sub)s?\.?|xs(n)?m(add|sub)[am](dp|sp|qp))$")
VECTOR = re.compile(r"^(v|lv|stv|lxv|stxv|xv|xx(?!lor$))")
BRANCH = re.compile(r"^b(?P<cond>[a-z]*?)(?P<to>lr|ctr|tar)?(?P<link>l)?(?P<absolute>a)?[+-]?$")
CONDITIONS = ("", "eq", "ne", "lt", "gt", "le", "ge", "so", "ns", "un", "nu", "nl", "ng", "dnz", "dz", "dnzt",
              "dnzf", "dzt", "dzf", "c", "t", "f")
# Comparisons: they set a condition register field and nothing else.
COMPARE = re.compile(r"^(cmp[lw]?[dw]?i?|cmpl[dw]i?|fcmp[ou]|xscmp\w+)$")


class Operand:
    """A register, an immediate, a memory operand (d(rA)) or a code address."""

    def __init__(self, text):
        self.text = text
        self.reg = self.imm = self.mem = self.label = None
        memory = re.match(r"^(-?(?:0x[0-9a-f]+|\d+))\((\w+)\)$", text)
        if memory:
            self.mem = (int(memory[1], 0), memory[2])
        elif re.match(r"^-?(0x[0-9a-f]+|\d+)$", text):
            self.imm = int(text, 0)
        elif re.match(r"^[0-9a-f]+ <", text):
            self.label = int(text.split()[0], 16)
        elif re.match(r"^vs\d+$", text) and int(text[2:]) < 32:
            self.reg = f"f{text[2:]}"
        else:
            self.reg = text
        self.unknown = self.reg is None and self.imm is None and self.mem is None and self.label is None

    def kind(self):
        if self.reg is not None and self.reg.startswith("cr"):
            return "condition"
        return register_kind(self.reg, GPRS, FPRS)


class Insn(ListedInsn):
    @staticmethod
    def operands(rest):
        return [Operand(piece.strip()) for piece in rest.split(",")] if rest else []

    def branch(self):
        match = BRANCH.match(self.mnemonic)
        return match if match and match["cond"] in CONDITIONS else None

    def is_branch(self):
        return self.branch() is not None

    def is_call(self):
        match = self.branch()
        return match is not None and match["link"] is not None

    def is_conditional(self):
        match = self.branch()
        return match is not None and match["cond"] != ""

    def is_jump(self):
        match = self.branch()
        return match is not None and match["cond"] == "" and match["link"] is None and match["to"] != "lr"

    def is_return(self):
        match = self.branch()
        return match is not None and match["to"] == "lr" and match["link"] is None

    def __str__(self):
        return shown(self, "#")


# An instruction from its address and its text in the listing.
parse = Insn


# ---------------------------------------------------------------------------
# Symbolic execution of one instruction.


# The value of an operand: a Lin for integers, a tree for a double.
get = get_by_kind


def base_value(state, name):
    """rA in an address: r0 (or 0) there stands for the value 0."""
    if name in ("0", "r0"):
        return Lin()
    return state.gpr[name] if name in GPRS else Lin.sym(opaque())


def memory_access(insn, state, accesses, load_value, width, kind, loads, update, indexed):
    """A load or store of one register: d(rA), or rA,rB when indexed; the
    update forms write the address back into rA."""
    ops = insn.ops
    if indexed and len(ops) == 3 and ops[1].mem is None and ops[2].reg in GPRS:
        base = ops[1].reg if ops[1].reg is not None else str(ops[1].imm)
        address = base_value(state, base) + state.gpr[ops[2].reg]
    elif not indexed and len(ops) == 2 and ops[1].mem is not None:
        base = ops[1].mem[1]
        address = base_value(state, base) + ops[1].mem[0]
    else:
        accesses.append(Access("other", insn))
        return
    data = ops[0]
    via = kind if data.kind() == kind else "other"
    fixed = address.is_const()
    if loads:
        access = Access("load", insn, address, width, via, None, fixed, STACK_POINTER)
        accesses.append(access)
        access.value = load_value(access)
        if kind == "fp":
            put_by_kind(state, data, access.value if width == 8 and via == "fp" else opaque())
        else:
            # A narrower load is widened: its register holds another value.
            put_by_kind(state, data, Lin.sym(access.value) if width >= 4 else Lin.sym(opaque()))
    else:
        # There is no zero register: a store of zero stores one that holds 0.
        value = get(state, data)
        if via == "gpr" and isinstance(value, Lin) and value.is_const() and value.const == 0:
            via = "zero"
        accesses.append(Access("store", insn, address, width, via, value, fixed, STACK_POINTER))
    if update and base in GPRS:
        put_by_kind(state, Operand(base), address)


def rotated(m, values):
    """The rotate-and-mask forms compilers use to widen, scale or narrow an
    index: only an unsigned 32-bit index shifted left is followed."""
    value = values[0]
    amounts = [v.const if v.is_const() else None for v in values[1:]]
    if None in amounts:
        return Lin.sym(opaque())
    if m == "sldi" and amounts:
        return (2 ** amounts[0]) * value
    if m == "slwi" and amounts:
        return (2 ** amounts[0]) * value  # a 32-bit value: all it holds is kept
    if m in ("clrldi", "extsw") or m == "rldicl" and amounts == [0, 32]:
        return value  # widened to 64 bits, with or without its sign
    if m == "rldic" and len(amounts) == 2 and amounts[1] == 32 - amounts[0]:
        return (2 ** amounts[0]) * value
    if m == "rlwinm" and len(amounts) == 3 and amounts[1] == 0 and amounts[2] == 31 - amounts[0]:
        return (2 ** amounts[0]) * value
    if m == "srdi" and amounts:
        divisor = 2 ** amounts[0]
        if value.const % divisor == 0 and all(c % divisor == 0 for c in value.terms.values()):
            return Lin({s: c // divisor for s, c in value.terms.items()}, value.const // divisor)
    return Lin.sym(opaque())


def execute(insn, state, accesses, load_value):
    """Applies insn to state and appends its memory accesses. load_value(access)
    gives the symbol a load produces."""
    m, ops = insn.mnemonic.rstrip("."), insn.ops
    if m in ("nop", "sync", "lwsync", "hwsync", "isync", "eieio", ".long") or m.startswith("."):
        return
    if branched(insn, state, accesses, CALL_CLOBBERED):
        return
    single = SINGLE.match(m)
    name = single["name"] if single else None
    if single and (name in LOADS or name in STORES):
        width, kind = LOADS[name] if name in LOADS else STORES[name]
        memory_access(insn, state, accesses, load_value, width, kind, name in LOADS, single["update"] is not None,
                      single["indexed"] is not None)
        return
    if MULTIPLE.match(m):
        on_stack = any(op.mem is not None and op.mem[1] == STACK_POINTER for op in ops)
        accesses.append(Access("stack" if on_stack else "pair", insn))
        if m.startswith("l"):
            for op in ops:
                put_by_kind(state, op, Lin.sym(opaque()))
        return
    if any(op.mem is not None for op in ops) or RESERVED.match(insn.mnemonic) or CACHE.match(m):
        accesses.append(Access("rmw" if RESERVED.match(insn.mnemonic) else "other", insn))
        if ops and ops[0].mem is None:
            put_by_kind(state, ops[0], Lin.sym(opaque()))
        return
    if not ops or COMPARE.match(m) or any(op.unknown for op in ops):
        return
    dest, sources = ops[0], ops[1:]
    if dest.kind() == "fp":
        fp = {"fmul": "mul", "fadd": "add", "fsub": "sub", "fdiv": "div", "xsmuldp": "mul", "xsadddp": "add",
              "xssubdp": "sub", "xsdivdp": "div"}
        values = [get(state, op) for op in sources]
        if m in fp and len(values) == 2:
            put_by_kind(state, dest, fp_op(fp[m], values[0], values[1]))
        elif (m == "fmr" and len(sources) == 1 or m == "xxlor" and len(sources) == 2 and
              sources[0].reg == sources[1].reg) and sources[0].kind() == "fp":
            put_by_kind(state, dest, values[0])
        else:
            put_by_kind(state, dest, opaque())
        return
    if dest.kind() != "gpr":
        return
    # The global entry point computes the TOC pointer from r12, which holds
    # the address of this first instruction: addis r2,r12,hi.
    if m == "addis" and dest.reg == "r2" and len(sources) == 2 and sources[0].reg == "r12" and \
            sources[1].imm is not None:
        put_by_kind(state, dest, Lin(const=insn.address + (sources[1].imm << 16)))
        return
    values = [get(state, op) for op in sources]
    if not all(isinstance(v, Lin) for v in values):
        put_by_kind(state, dest, Lin.sym(opaque()))
        return
    # A 32-bit result keeps the low word, which is all a stored 32-bit value
    # holds and all an element index ever needs.
    if m in ("mr", "li") and len(values) == 1:
        result = values[0]
    elif m == "lis" and len(values) == 1 and values[0].is_const():
        result = Lin(const=values[0].const << 16)
    elif m in ("add", "addi") and len(values) == 2:
        # addi rD,0,n is li: rA of 0 stands for 0.
        result = (Lin() if m == "addi" and sources[0].reg == "r0" else values[0]) + values[1]
    elif m == "addis" and len(values) == 2 and values[1].is_const():
        result = (Lin() if sources[0].reg == "r0" else values[0]) + (values[1].const << 16)
    elif m == "subf" and len(values) == 2:
        result = values[1] - values[0]
    elif m == "neg" and len(values) == 1:
        result = (-1) * values[0]
    elif m in ("mulli", "mullw", "mulld") and len(values) == 2 and product(values[0], values[1]) is not None:
        result = product(values[0], values[1])
    elif m in ("ori", "xori") and len(values) == 2 and values[1].is_const() and values[1].const == 0:
        result = values[0]
    elif m in ("sldi", "slwi", "clrldi", "extsw", "rldicl", "rldic", "rlwinm", "srdi"):
        result = rotated(m, values)
    else:
        result = Lin.sym(opaque())
    put_by_kind(state, dest, result)


# How messages name a zero store: there is no zero register.
REGISTER_WORDS = {"zero": "a register that holds 0"}


def is_plain_load(insn):
    single = SINGLE.match(insn.mnemonic)
    return bool(single) and single["name"] in LOADS


# The floating-point mnemonics of a double kernel: register moves, and its
# arithmetic, each a single operation (never fused), as classic floating-point
# or as scalar vector-scalar instructions.
FP_MNEMONICS = {"move": {"fmr", "xxlor"}, "mul": {"fmul", "xsmuldp"}, "add": {"fadd", "xsadddp"}}


def banned(insn, fp_allowed):
    """What makes an instruction wrong in a timed function wherever it stands,
    or None: the reader adds calls and jumps out of the function."""
    m = insn.mnemonic
    single = SINGLE.match(m)
    plain = bool(single) and (single["name"] in LOADS or single["name"] in STORES)
    registers = [op.kind() for op in insn.ops if op.reg is not None]
    if FUSED.match(m):
        return "fused multiply-add"
    if not plain and VECTOR.match(m) or "vector" in registers:
        return "vector instruction"
    if MULTIPLE.match(m) and not any(op.mem is not None and op.mem[1] == STACK_POINTER for op in insn.ops):
        return "load or store of several registers"
    if RESERVED.match(m):
        return "reserved or conditional access"
    if CACHE.match(m):
        return "prefetch or cache-block operation"
    if "fp" in registers and not plain and m.rstrip(".") not in fp_allowed:
        return "unexpected floating-point instruction"
    if m in ("sc", "scv", "trap", "tw", "td", "twi", "tdi"):
        return "trap or system call"
    return None
