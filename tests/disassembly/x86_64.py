"""x86-64 for the timed-loop proof: registers and instructions as GNU objdump
prints them (AT&T syntax), and what each does to registers and memory.
Decides nothing about what a timed loop must do: reader.py holds that.
"""

import re

from reader import Access, Lin, fp_op, opaque, product, split_at_commas

NAME = "x86-64"
ELF_MACHINE = 62
OBJDUMP_OPTIONS = ("-M", "att")
STACK_POINTER = "rsp"
ARGUMENTS = ("rdi", "rsi", "rdx")

GPR = {}
for _n in "abcd":
    GPR.update({f"r{_n}x": (f"r{_n}x", 8), f"e{_n}x": (f"r{_n}x", 4), f"{_n}x": (f"r{_n}x", 2),
                f"{_n}l": (f"r{_n}x", 1), f"{_n}h": (f"r{_n}x", 1)})
for _n in ("si", "di", "bp", "sp"):
    GPR.update({f"r{_n}": (f"r{_n}", 8), f"e{_n}": (f"r{_n}", 4), _n: (f"r{_n}", 2), f"{_n}l": (f"r{_n}", 1)})
for _i in range(8, 16):
    GPR.update({f"r{_i}": (f"r{_i}", 8), f"r{_i}d": (f"r{_i}", 4), f"r{_i}w": (f"r{_i}", 2),
                f"r{_i}b": (f"r{_i}", 1)})
GPR64 = sorted({full for full, _ in GPR.values()})
XMM = [f"xmm{i}" for i in range(16)]
GPRS = GPR64
FPRS = XMM

PREFIXES = {"cs", "ds", "es", "ss", "fs", "gs", "data16", "addr32", "notrack", "bnd", "rex", "rex.W",
            "rep", "repz", "repe", "repnz", "repne", "lock"}
READ_ONLY = re.compile(r"^(cmp|test|bt|ucomis|comis)")
EXTENSION = re.compile(r"^(movz[bw][wlq]|movs[bw][wlq]|movslq)$")
MOVE = re.compile(r"^v?mov")
SUFFIX_WIDTH = {"b": 1, "w": 2, "l": 4, "q": 8}
SSE_WIDTH = {"movsd": 8, "movq": 8, "movlpd": 8, "movlps": 8, "movhpd": 8, "movhps": 8, "movss": 4, "movd": 4,
             "mulsd": 8, "addsd": 8, "subsd": 8, "divsd": 8, "mulss": 4, "addss": 4}
MEMORY = re.compile(r"^(?:%(?P<seg>[c-gs]s):)?(?P<disp>-?(?:0x[0-9a-f]+|\d+))?"
                    r"(?:\((?P<base>%\w+)?(?:,(?P<index>%\w+)(?:,(?P<scale>\d+))?)?\))?$")



class Operand:
    def __init__(self, text):
        self.text = text
        self.reg = self.imm = self.mem = None
        if text.startswith("%"):
            self.reg = text[1:]
        elif text.startswith("$"):
            self.imm = int(text[1:], 0)
        else:
            m = MEMORY.match(text)
            if m and (m["disp"] or "(" in text):
                self.mem = m
        self.unknown = self.reg is None and self.imm is None and self.mem is None

    def is_gpr(self):
        return self.reg in GPR

    def is_xmm(self):
        return self.reg is not None and self.reg.startswith("xmm")


class Insn:
    def __init__(self, address, text):
        self.address = address
        self.text = text
        code, _, comment = text.partition("#")
        target = re.search(r"^\s*([0-9a-f]+)\s*<", comment)
        self.comment_address = int(target[1], 16) if target else None
        words = code.split()
        self.prefixes = []
        while words and words[0] in PREFIXES:
            self.prefixes.append(words.pop(0))
        self.mnemonic = words[0] if words else ""
        rest = " ".join(words[1:])
        self.target = None
        if self.is_branch():
            m = re.match(r"^([0-9a-f]+) <", rest)
            self.target = int(m[1], 16) if m else None
            self.ops = []
        else:
            self.ops = [Operand(t) for t in split_at_commas(rest)]

    def is_branch(self):
        return self.mnemonic.startswith(("j", "call", "loop")) or self.mnemonic == "jrcxz"

    def is_conditional(self):
        return self.is_branch() and not self.mnemonic.startswith(("jmp", "call"))

    def is_call(self):
        return self.mnemonic.startswith("call")

    def is_jump(self):
        return self.mnemonic.startswith("jmp")

    def is_return(self):
        return self.mnemonic.startswith("ret")

    def __str__(self):
        return f"`{self.text.split('#')[0].strip()}` at {self.address:x}"


# An instruction from its address and its text in the listing.
parse = Insn


# ---------------------------------------------------------------------------
# Symbolic execution of one instruction.


def get(state, op):
    if op.imm is not None:
        return Lin(const=op.imm)
    if op.is_xmm():
        return state.fp.get(op.reg, opaque())
    full, width = GPR.get(op.reg, (None, 0))
    if full is None or width < 4:
        return Lin.sym(opaque())
    return state.gpr[full]


def put(state, op, value):
    if op is None or op.reg is None:
        return
    if op.is_xmm() or op.reg.startswith(("ymm", "zmm")):
        name = "xmm" + op.reg[3:]
        state.fp[name] = value if op.is_xmm() else opaque()
        state.written.add(name)
    elif op.reg in GPR:
        full, width = GPR[op.reg]
        state.gpr[full] = value if width >= 4 and isinstance(value, Lin) else Lin.sym(opaque())
        state.written.add(full)


def clobber(state, names):
    for name in names:
        put(state, Operand("%" + name), opaque() if name.startswith("xmm") else Lin.sym(opaque()))


def address_of(mem, state, insn):
    """The address of a memory operand, and whether it is relative to rip."""
    if mem["base"] == "%rip":
        return Lin(const=insn.comment_address or 0), True
    address = Lin(const=int(mem["disp"], 0) if mem["disp"] else 0)
    if mem["base"]:
        address = address + get(state, Operand(mem["base"]))
    if mem["index"]:
        address = address + int(mem["scale"] or 1) * get(state, Operand(mem["index"]))
    return address, False


def access_width(insn, reg_op):
    m = insn.mnemonic
    if reg_op is not None and reg_op.reg.startswith("ymm"):
        return 32
    if m in SSE_WIDTH and (reg_op is None or reg_op.is_xmm()):
        return SSE_WIDTH[m]
    if reg_op is not None and reg_op.is_xmm():
        return 16  # every other SSE move or operation on memory is packed
    if EXTENSION.match(m):
        return SUFFIX_WIDTH[m[4]]
    if reg_op is not None and reg_op.is_gpr():
        return GPR[reg_op.reg][1]
    return SUFFIX_WIDTH.get(m[-1])


def execute(insn, state, accesses, load_value):
    """Applies insn to state and appends its memory accesses. load_value(access)
    gives the symbol a load produces."""
    m, ops = insn.mnemonic, insn.ops
    if m.startswith("nop") or m in ("endbr64", "pause") or m == "xchg" and ops[0].text == ops[-1].text:
        return  # xchg of a register with itself is padding
    if m == "lea":
        if ops[0].mem is not None and len(ops) == 2:
            address, rip = address_of(ops[0].mem, state, insn)
            put(state, ops[1], Lin.sym(opaque()) if rip else address)
        return
    if insn.is_branch():
        if m.startswith("call"):
            accesses.append(Access("call", insn))
            clobber(state, ["rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11"] + XMM)
        return
    if m.startswith(("push", "pop", "ret", "leave", "enter")):
        accesses.append(Access("stack", insn))
        if m.startswith("pop") and ops:
            put(state, ops[0], Lin.sym(opaque()))
        step = {"push": -8, "pop": 8}.get(m.rstrip("q"))
        state.gpr["rsp"] = state.gpr["rsp"] + step if step else Lin.sym(opaque())
        return
    if any(op.mem is not None and op.mem["seg"] in ("es", "ds") for op in ops) or \
            m.rstrip("bwlq") in ("movs", "stos", "lods", "cmps", "scas"):
        accesses.append(Access("string", insn))
        clobber(state, ["rax", "rcx", "rsi", "rdi"])
        return

    memory = [i for i, op in enumerate(ops) if op.mem is not None]
    if len(memory) > 1 or any(op.unknown for op in ops):
        accesses.append(Access("other", insn))
        return
    dest = ops[-1] if ops else None
    values = [get(state, op) if op.mem is None else None for op in ops]

    if memory:
        i = memory[0]
        address, rip = address_of(ops[i].mem, state, insn)
        reg_ops = [op for op in ops if op.reg is not None]
        reg_op = reg_ops[0] if reg_ops else None
        width = access_width(insn, reg_op)
        writes_memory = i == len(ops) - 1 and not READ_ONLY.match(m)
        if writes_memory and MOVE.match(m) and not EXTENSION.match(m) and len(ops) == 2:
            src = ops[0]
            via = "fp" if src.is_xmm() else "gpr" if src.is_gpr() else \
                "zero" if src.imm == 0 else "immediate" if src.imm is not None else "other"
            accesses.append(Access("store", insn, address, width, via, get(state, src), rip, STACK_POINTER))
            return
        if writes_memory:
            accesses.append(Access("rmw", insn, address, width, "other", None, rip, STACK_POINTER))
            return
        via = "fp" if reg_op is not None and reg_op.is_xmm() else \
            "gpr" if reg_op is not None and reg_op.is_gpr() and GPR[reg_op.reg][1] == width else \
            "extended" if reg_op is not None and reg_op.is_gpr() else "other"
        access = Access("load", insn, address, width, via, None, rip, STACK_POINTER)
        accesses.append(access)
        access.value = load_value(access)
        values[i] = access.value if via == "fp" else Lin.sym(access.value)
        if EXTENSION.match(m):
            values[i] = Lin.sym(opaque())

    if dest is None or dest.reg is None:
        return  # cmp, test, or an instruction without a register result
    if m in ("xchg",) and len(ops) == 2 and ops[0].reg is not None:
        a, b = get(state, ops[0]), get(state, ops[1])
        put(state, ops[0], b)
        put(state, ops[1], a)
        return
    if READ_ONLY.match(m):
        return
    if m in ("cltq", "cqto", "cltd", "cwtl", "cdqe") or (m.startswith(("mul", "div", "idiv", "imul")) and len(ops) == 1):
        clobber(state, ["rax", "rdx"])
        return

    src = values[0]
    if dest.is_xmm():
        if m in ("movsd", "movq", "movss", "movd", "movapd", "movaps") and len(ops) == 2 and \
                (ops[0].is_xmm() or ops[0].mem is not None):
            put(state, dest, src)
        elif m in ("mulsd", "addsd", "subsd", "divsd") and len(ops) == 2:
            put(state, dest, fp_op(m[:3], get(state, dest), src))
        else:
            put(state, dest, opaque())
        return
    if not dest.is_gpr() or len(ops) > 2 and not m.startswith("imul"):
        put(state, dest, Lin.sym(opaque()))
        return
    if not isinstance(src, Lin):
        put(state, dest, Lin.sym(opaque()))
        return
    old = get(state, dest)
    if MOVE.match(m) and not EXTENSION.match(m) and len(ops) == 2:
        result = src
    elif m.startswith("add") and len(ops) == 2:
        result = old + src
    elif m.startswith("sub") and len(ops) == 2:
        result = old - src
    elif m.startswith("xor") and len(ops) == 2 and ops[0].reg is not None and \
            GPR.get(ops[0].reg, ("",))[0] == GPR[dest.reg][0]:
        result = Lin()
    elif m.startswith(("shl", "sal")) and len(ops) <= 2:
        count = ops[0].imm if len(ops) == 2 else 1
        result = (2 ** count) * old if count is not None else Lin.sym(opaque())
    elif m.startswith("imul") and len(ops) == 3 and ops[0].imm is not None:
        result = ops[0].imm * values[1]
    elif m.startswith("imul") and len(ops) == 2 and product(src, old) is not None:
        result = product(src, old)
    elif m.startswith("neg") and len(ops) == 1:
        result = (-1) * old
    elif m.startswith(("inc", "dec")) and len(ops) == 1:
        result = old + (1 if m.startswith("inc") else -1)
    else:
        result = Lin.sym(opaque())
    put(state, dest, result)


# How messages name a floating-point register and a zero store.
REGISTER_WORDS = {"fp": "an SSE register", "zero": "the immediate 0"}


def is_plain_load(insn):
    return bool(MOVE.match(insn.mnemonic))


# The SSE mnemonics of a double kernel: moves, and its arithmetic.
FP_MNEMONICS = {"move": {"movsd", "movq"}, "mul": {"mulsd"}, "add": {"addsd"}}


def banned(insn, fp_allowed):
    """What makes an instruction wrong in a timed function wherever it stands,
    or None: the reader adds calls and jumps out of the function."""
    m = insn.mnemonic
    regs = [op.reg for op in insn.ops if op.reg is not None]
    if m.startswith(("vfmadd", "vfmsub", "vfnmadd", "vfnmsub")):
        return "FMA instruction"
    if m.startswith("v") or any(r.startswith(("ymm", "zmm")) for r in regs):
        return "vector (AVX) instruction"
    if any(r.startswith("xmm") for r in regs) and m not in fp_allowed:
        packed = m.endswith(("ps", "pd")) or m.startswith(("p", "movdq", "unpck", "shuf"))
        return "packed vector instruction" if packed else "unexpected SSE instruction"
    if m.startswith("f") or any(r.startswith("st") for r in regs):
        return "x87 floating-point instruction"
    if m.startswith("prefetch"):
        return "prefetch"
    if "lock" in insn.prefixes:
        return "locked instruction"
    return None
