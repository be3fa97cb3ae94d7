"""s390x for the timed-loop proof: registers and instructions as GNU objdump
prints them, and what each does to registers and memory.
Decides nothing about what a timed loop must do: reader.py holds that.
"""

import re

from reader import (
    Access, ListedInsn, Lin, clobber, fp_op, get_by_kind, opaque, product,
    put_by_kind, register_kind, shown, split_at_commas
)

NAME = "s390x"
ELF_MACHINE = 22
OBJDUMP_OPTIONS = ()
STACK_POINTER = "r15"
ARGUMENTS = ("r2", "r3", "r4")

# The general registers, and their high words as registers of their own
# (lfh and stfh move 4 bytes through one); r14 holds the return address.
GPRS = [f"r{i}" for i in range(16)] + [f"r{i}h" for i in range(16)]
FPRS = [f"f{i}" for i in range(16)]

# The registers a call may change (the calling convention's volatile ones).
CALL_CLOBBERED = [f"r{i}" for i in range(6)] + ["r14"] + [f"r{i}h" for i in range(16)] + \
    [f"f{i}" for i in range(8)]

# Loads and stores of one register: mnemonic -> (bytes, register class).
# A high-word access (lfh, stfh) goes through the high half of a register.
LOADS = {"l": (4, "gpr"), "ly": (4, "gpr"), "lt": (4, "gpr"), "lg": (8, "gpr"), "ltg": (8, "gpr"),
         "lgf": (4, "gpr"), "llgf": (4, "gpr"), "lfh": (4, "high"), "lh": (2, "gpr"), "lhy": (2, "gpr"),
         "lgh": (2, "gpr"), "llh": (2, "gpr"), "llgh": (2, "gpr"), "lb": (1, "gpr"), "lgb": (1, "gpr"),
         "llc": (1, "gpr"), "llgc": (1, "gpr"), "lrv": (4, "gpr"), "lrvg": (8, "gpr"),
         "ld": (8, "fp"), "ldy": (8, "fp"), "le": (4, "fp"), "ley": (4, "fp")}
STORES = {"st": (4, "gpr"), "sty": (4, "gpr"), "stg": (8, "gpr"), "stfh": (4, "high"), "sth": (2, "gpr"),
          "sthy": (2, "gpr"), "stc": (1, "gpr"), "stcy": (1, "gpr"), "strv": (4, "gpr"), "strvg": (8, "gpr"),
          "std": (8, "fp"), "stdy": (8, "fp"), "ste": (4, "fp"), "stey": (4, "fp")}
# Stores of an immediate: mnemonic -> bytes.
IMMEDIATE_STORES = {"mvhi": 4, "mvghi": 8, "mvhhi": 2, "mvi": 1, "mviy": 1}
# Arithmetic that takes one operand from memory: mnemonic -> (bytes, class,
# operation).
FOLDED = {"a": (4, "gpr", "add"), "ay": (4, "gpr", "add"), "ag": (8, "gpr", "add"), "ms": (4, "gpr", "mul"),
          "msy": (4, "gpr", "mul"), "msg": (8, "gpr", "mul"), "s": (4, "gpr", "sub"), "sy": (4, "gpr", "sub"),
          "adb": (8, "fp", "add"), "mdb": (8, "fp", "mul"), "sdb": (8, "fp", "sub"), "ddb": (8, "fp", "div")}
MULTIPLE = re.compile(r"^(lm|lmy|lmg|lmh|stm|stmy|stmg|stmh|lpq|stpq)$")
MEMORY_TO_MEMORY = re.compile(r"^(mvc\w*|mvn|mvz|mvo|xc|nc|oc|clc\w*|tr|trt|ed|edmk|pack|unpk|mvst|clst)$")
PREFETCH = re.compile(r"^pfd(rl)?$")
INTERLOCKED = re.compile(r"^(cs|csy|csg|cds|cdsy|cdsg|laa|laag|laal|laalg|lan|lang|lao|laog|lax|laxg|tbegin\w*)$")
FUSED = re.compile(r"^(ma|ms|mae|mad|maa|mse|msd)[de]?br?$|^w?v?f(n)?m[as][ds]?b$")
VECTOR = re.compile(r"^(v|wf)")
CONDITIONS = "(e|ne|h|l|he|le|nh|nl|o|no|lh|nhe|nle|nlh|z|nz|p|m|np|nm)"
RELATIVE_CONDITIONAL = re.compile(rf"^(jg?{CONDITIONS}|brctg?|brcth|brx\w+|cl?g?[ri]j\w*|cl?g?ij\w*|cl?fij\w*)$")
REGISTER_CONDITIONAL = re.compile(rf"^(b{CONDITIONS}r|cl?g?[ri]b\w+)$")
CALL = re.compile(r"^(brasl?|basr|balr|bas|bal)$")
# Comparisons and tests: they set the condition code and nothing else.
COMPARE = re.compile(r"^(cl?(g|gf|h|gh|f|gf|ih|hhsi|hsi|ghsi)?(r|i|fi|gfi|hi)?|[ck][de]br|tm\w*)$")


class Operand:
    """A register, an immediate, a memory operand D(X,B), D(B) or D(L,B), or
    a code address."""

    def __init__(self, text):
        self.text = text
        self.reg = self.imm = self.mem = self.label = None
        memory = re.match(r"^(-?\d+)?\(([^)]*)\)$", text)
        if memory:
            parts = [part.strip() for part in memory[2].split(",")]
            # D(X,B) and D(B) name registers; D(L,B) a length, then the base.
            registers = [part.lstrip("%") for part in parts if part.startswith("%")]
            length = [int(part) for part in parts if part.isdigit()]
            self.mem = (int(memory[1] or "0"), registers, length[0] if length else None)
        elif re.match(r"^-?\d+$", text):
            self.imm = int(text)
        elif re.match(r"^[0-9a-f]+ <", text):
            self.label = int(text.split()[0], 16)
        elif text.startswith("%"):
            self.reg = text[1:]
        self.unknown = self.reg is None and self.imm is None and self.mem is None and self.label is None

    def kind(self):
        return register_kind(self.reg, GPRS, FPRS, r"^v")


class Insn(ListedInsn):
    @staticmethod
    def operands(rest):
        return [Operand(piece) for piece in split_at_commas(rest)]

    def branch_register(self):
        """The register a branch to a register goes to: br %r14, or the
        base of cibe %r4,0,0(%r14)."""
        if self.mnemonic == "br" or REGISTER_CONDITIONAL.match(self.mnemonic):
            last = self.ops[-1] if self.ops else None
            if last is not None and last.reg is not None:
                return last.reg
            if last is not None and last.mem is not None and last.mem[1]:
                return last.mem[1][-1]
        return None

    def is_branch(self):
        m = self.mnemonic
        return m in ("j", "jg") or bool(RELATIVE_CONDITIONAL.match(m) or REGISTER_CONDITIONAL.match(m) or
                                        CALL.match(m)) or m == "br"

    def is_call(self):
        return bool(CALL.match(self.mnemonic))

    def is_conditional(self):
        return bool(RELATIVE_CONDITIONAL.match(self.mnemonic) or REGISTER_CONDITIONAL.match(self.mnemonic))

    def is_jump(self):
        return self.mnemonic in ("j", "jg") or self.mnemonic == "br" and not self.is_return()

    def is_return(self):
        # A branch to the return address: br %r14, and its conditional forms
        # (ber %r14, cibe %r4,0,0(%r14)).
        return self.branch_register() == "r14"

    def __str__(self):
        return shown(self, "#")


# An instruction from its address and its text in the listing.
parse = Insn


# ---------------------------------------------------------------------------
# Symbolic execution of one instruction.


# The value of an operand: a Lin for integers, a tree for a double.
get = get_by_kind


def high(op):
    """The high word of a register operand, as a register of its own."""
    return Operand(f"%{op.reg}h") if op.kind() == "gpr" and not op.reg.endswith("h") else op


def address_of(mem, state):
    """D(X,B): the displacement plus the registers; r0 there stands for 0."""
    displacement, registers, _ = mem
    address = Lin(const=displacement)
    for register in registers:
        if register == "r0":
            continue
        address = address + (state.gpr[register] if register in GPRS else Lin.sym(opaque()))
    return address


def via_of(op, kind):
    """The class of the register an access goes through, as the reader names it."""
    if kind == "high":
        return "gpr" if op.kind() == "gpr" else "other"
    return kind if op.kind() == kind else "other"


def memory_access(insn, state, accesses, load_value):
    """Loads, stores, immediate stores and arithmetic on one operand in memory."""
    m, ops = insn.mnemonic, insn.ops
    if m in IMMEDIATE_STORES:
        # mvhi D(B),I: the memory operand first, then the value.
        if len(ops) != 2 or ops[0].mem is None or ops[0].mem[2] is not None or ops[1].imm is None:
            accesses.append(Access("other", insn))
            return
        address = address_of(ops[0].mem, state)
        via = "zero" if ops[1].imm == 0 else "immediate"
        accesses.append(Access("store", insn, address, IMMEDIATE_STORES[m], via, Lin(const=ops[1].imm),
                               address.is_const(), STACK_POINTER))
        return
    if len(ops) != 2 or ops[1].mem is None or ops[1].mem[2] is not None:
        accesses.append(Access("other", insn))
        return
    address = address_of(ops[1].mem, state)
    fixed = address.is_const()
    data = ops[0]
    if m in STORES:
        width, kind = STORES[m]
        source = high(data) if kind == "high" else data
        accesses.append(Access("store", insn, address, width, via_of(data, kind), get(state, source), fixed,
                               STACK_POINTER))
        return
    width, kind = LOADS[m] if m in LOADS else FOLDED[m][:2]
    access = Access("load", insn, address, width, via_of(data, kind), None, fixed, STACK_POINTER)
    accesses.append(access)
    access.value = load_value(access)
    target = high(data) if kind == "high" else data
    if m in FOLDED:
        operation = FOLDED[m][2]
        old = get(state, target)
        if kind == "fp":
            put_by_kind(state, target, fp_op(operation, old, access.value) if operation in ("add", "mul") else opaque())
        elif operation == "add":
            put_by_kind(state, target, old + Lin.sym(access.value))
        elif operation == "mul" and old.is_const():
            put_by_kind(state, target, old.const * Lin.sym(access.value))
        else:
            put_by_kind(state, target, Lin.sym(opaque()))
    elif kind == "fp":
        put_by_kind(state, target, access.value if width == 8 else opaque())
    else:
        # A narrower load is widened: its register holds another value.
        put_by_kind(state, target, Lin.sym(access.value) if width >= 4 and m not in ("lrv", "lrvg") else Lin.sym(opaque()))


def rotate_and_insert(value, start, end, rotation):
    """risbgz: (value rotated left) with bits start..end kept, the rest zero.
    Only the form that widens a 32-bit index without its sign and scales it
    (start 32 - rotation, end 63 - rotation) is followed."""
    if rotation < 32 and start == 32 - rotation and end == 63 - rotation and isinstance(value, Lin):
        return (2 ** rotation) * value
    return Lin.sym(opaque())


def execute(insn, state, accesses, load_value):
    """Applies insn to state and appends its memory accesses. load_value(access)
    gives the symbol a load produces."""
    m, ops = insn.mnemonic, insn.ops
    if m in ("nop", "nopr", "jnop", "jgnop", "bcr", "bc") and not insn.is_branch():
        return
    if insn.is_branch():
        if insn.is_call():
            accesses.append(Access("call", insn))
            clobber(state, CALL_CLOBBERED)
        elif m.startswith("brct") and ops and ops[0].reg is not None:
            put_by_kind(state, ops[0], get(state, ops[0]) - 1)
        return
    if MULTIPLE.match(m):
        memory = [op for op in ops if op.mem is not None]
        on_stack = memory and memory[0].mem[1] == [STACK_POINTER]
        accesses.append(Access("stack" if on_stack else "pair", insn))
        if m.startswith("l"):
            for op in ops:
                put_by_kind(state, op, Lin.sym(opaque()))
        return
    if m in ("la", "lay") and len(ops) == 2 and ops[1].mem is not None:
        put_by_kind(state, ops[0], address_of(ops[1].mem, state))
        return
    if m in LOADS or m in STORES or m in IMMEDIATE_STORES or m in FOLDED:
        memory_access(insn, state, accesses, load_value)
        return
    if any(op.mem is not None for op in ops) or PREFETCH.match(m) or MEMORY_TO_MEMORY.match(m) or \
            INTERLOCKED.match(m) or m in ("lgrl", "lrl", "strl", "stgrl", "ex", "exrl"):
        accesses.append(Access("rmw" if INTERLOCKED.match(m) else "other", insn))
        if ops and ops[0].reg is not None:
            put_by_kind(state, ops[0], Lin.sym(opaque()))
        return
    if not ops or any(op.unknown for op in ops) or COMPARE.match(m):
        return
    dest, sources = ops[0], ops[1:]
    if dest.kind() == "fp":
        fp = {"mdbr": "mul", "adbr": "add", "sdbr": "sub", "ddbr": "div"}
        if m in fp and len(sources) == 1:
            put_by_kind(state, dest, fp_op(fp[m], get(state, dest), get(state, sources[0])))
        elif m == "ldr" and len(sources) == 1 and sources[0].kind() == "fp":
            put_by_kind(state, dest, get(state, sources[0]))
        else:
            put_by_kind(state, dest, opaque())
        return
    if dest.kind() != "gpr":
        return
    values = [get(state, op) for op in sources]
    old = get(state, dest)
    if not all(isinstance(v, Lin) for v in values):
        put_by_kind(state, dest, Lin.sym(opaque()))
        return
    one = len(values) == 1
    # Two-operand forms change their first operand (ar r1,r2: r1 += r2); the
    # k forms (ark r1,r2,r3) write a third. A 32-bit form keeps the low word,
    # all a stored 32-bit value holds and all an element index ever needs.
    if m in ("lr", "lgr", "ltr", "ltgr", "lgfr", "llgfr", "lhi", "lghi", "lgfi", "llilf", "iilf") and one:
        result = values[0]
    elif m in ("larl",) and one:
        result = values[0]
    elif m in ("ar", "agr", "ahi", "aghi", "afi", "agfi", "alr", "algr") and one:
        result = old + values[0]
    elif m in ("ark", "agrk", "ahik", "aghik", "alrk", "algrk") and len(values) == 2:
        result = values[0] + values[1]
    elif m in ("sr", "sgr") and one:
        result = old - values[0]
    elif m in ("srk", "sgrk") and len(values) == 2:
        result = values[0] - values[1]
    elif m in ("lcr", "lcgr") and one:
        result = (-1) * values[0]
    elif m == "sll" and one and values[0].is_const():
        result = (2 ** values[0].const) * old
    elif m in ("sllg", "sllk") and len(values) == 2 and values[1].is_const():
        result = (2 ** values[1].const) * values[0]
    elif m in ("mhi", "mghi", "msfi", "msgfi") and one and values[0].is_const():
        result = values[0].const * old
    elif m in ("msr", "msgr") and one and product(values[0], old) is not None:
        result = product(values[0], old)
    elif m in ("risbgz", "risbgnz") and len(values) == 4 and all(v.is_const() for v in values[1:]):
        result = rotate_and_insert(values[0], values[1].const, values[2].const, values[3].const)
    else:
        result = Lin.sym(opaque())
    put_by_kind(state, dest, result)


# How messages name a general register and a zero store.
REGISTER_WORDS = {"gpr": "a general register", "zero": "the immediate 0"}


def is_plain_load(insn):
    return insn.mnemonic in LOADS


# The floating-point mnemonics of a double kernel: register moves, and its
# arithmetic, each a single operation (never fused), with its operand in a
# register or in memory.
FP_MNEMONICS = {"move": {"ldr"}, "mul": {"mdbr", "mdb"}, "add": {"adbr", "adb"}}


def banned(insn, fp_allowed):
    """What makes an instruction wrong in a timed function wherever it stands,
    or None: the reader adds calls and jumps out of the function."""
    m = insn.mnemonic
    registers = [op.kind() for op in insn.ops if op.reg is not None]
    if FUSED.match(m):
        return "fused multiply-add"
    if VECTOR.match(m) or "vector" in registers:
        return "vector instruction"
    if MULTIPLE.match(m) and not any(op.mem and op.mem[1] == [STACK_POINTER] for op in insn.ops):
        return "load or store of several registers"
    if MEMORY_TO_MEMORY.match(m):
        return "memory-to-memory operation"
    if PREFETCH.match(m):
        return "prefetch"
    if INTERLOCKED.match(m):
        return "interlocked or transactional access"
    # A general register saved in a floating-point one (ldgr, lgdr) moves no
    # element; any other floating-point instruction must be the kernel's own.
    if "fp" in registers and m not in LOADS and m not in STORES and m not in ("ldgr", "lgdr") and \
            m not in fp_allowed:
        return "unexpected floating-point instruction"
    if m in ("svc", "ex", "exrl") or m.startswith("illegal"):
        return "trap, system call or execute"
    return None
