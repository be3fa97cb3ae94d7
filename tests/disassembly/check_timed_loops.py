#!/usr/bin/env python3
"""Proves, from the built executable's machine code, what every timed loop does.

Usage: check_timed_loops.py [--objdump PROGRAM] VANTREL

Each timed loop is a function of its own: an outer loop over the repetitions
around an inner loop whose body is one step, straight-line code. For every
such function the checker disassembles it with GNU objdump, finds the inner
loop, and executes one pass of its body symbolically: register values are
kept as linear sums of the values the registers held when the step began, so
that every memory access resolves to "array + index * element size + byte
offset", whatever registers and address arithmetic the compiler chose. The
resolved list of accesses, in program order, with their width and the kind
of register they go through, must be exactly the step's list in TIMED_LOOPS;
in the kernels every stored value must also be the right combination of
that element's loads. The code before the loops is followed from the entry to
learn which argument each base register holds and that the first step starts
at element 0.

Exit status: 0 when every function is as required, 1 when one is not or the
program cannot be read, 77 (a skip) when the executable is not x86-64.
"""

import argparse
import itertools
import re
import shutil
import struct
import subprocess
import sys

SKIP = 77

# The double scalar of Scale and Triad, read from read-only data.
REAL_SCALAR = 3.141593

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
# Registers and instructions as GNU objdump prints them (AT&T syntax).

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
            self.ops = [Operand(t) for t in split_operands(rest)]

    def is_branch(self):
        return self.mnemonic.startswith(("j", "call", "loop")) or self.mnemonic == "jrcxz"

    def is_conditional(self):
        return self.is_branch() and not self.mnemonic.startswith(("jmp", "call"))

    def __str__(self):
        return f"`{self.text.split('#')[0].strip()}` at {self.address:x}"


def split_operands(text):
    operands, depth, current = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            operands.append(current.strip())
            current = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        current += ch
    if current.strip():
        operands.append(current.strip())
    return operands


# ---------------------------------------------------------------------------
# Symbolic execution of one instruction.


class Access:
    """One memory access: kind is load, store, rmw (read-modify-write),
    stack (push, pop, ret), call, string or other."""

    def __init__(self, kind, insn, address=None, width=None, via=None, value=None, rip=False):
        self.kind, self.insn, self.address, self.width, self.via = kind, insn, address, width, via
        self.value = value  # stored value, or the symbol a load produced
        self.rip = rip
        # in the stack frame: at a fixed distance from the entry's stack pointer
        self.stack = address is not None and address.terms.get(("entry", "rsp")) == 1 and len(address.terms) == 1
        self.array = self.offset = self.index = None  # set by resolve()


class State:
    def __init__(self, gpr, xmm):
        self.gpr, self.xmm, self.written = dict(gpr), dict(xmm), set()

    def get(self, op):
        if op.imm is not None:
            return Lin(const=op.imm)
        if op.is_xmm():
            return self.xmm.get(op.reg, opaque())
        full, width = GPR.get(op.reg, (None, 0))
        if full is None or width < 4:
            return Lin.sym(opaque())
        return self.gpr[full]

    def set(self, op, value):
        if op is None or op.reg is None:
            return
        if op.is_xmm() or op.reg.startswith(("ymm", "zmm")):
            name = "xmm" + op.reg[3:]
            self.xmm[name] = value if op.is_xmm() else opaque()
            self.written.add(name)
        elif op.reg in GPR:
            full, width = GPR[op.reg]
            self.gpr[full] = value if width >= 4 and isinstance(value, Lin) else Lin.sym(opaque())
            self.written.add(full)

    def clobber(self, names):
        for name in names:
            self.set(Operand("%" + name), opaque() if name.startswith("xmm") else Lin.sym(opaque()))


def address_of(mem, state, insn):
    """The address of a memory operand, and whether it is relative to rip."""
    if mem["base"] == "%rip":
        return Lin(const=insn.comment_address or 0), True
    address = Lin(const=int(mem["disp"], 0) if mem["disp"] else 0)
    if mem["base"]:
        address = address + state.get(Operand(mem["base"]))
    if mem["index"]:
        address = address + int(mem["scale"] or 1) * state.get(Operand(mem["index"]))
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
            state.set(ops[1], Lin.sym(opaque()) if rip else address)
        return
    if insn.is_branch():
        if m.startswith("call"):
            accesses.append(Access("call", insn))
            state.clobber(["rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11"] + XMM)
        return
    if m.startswith(("push", "pop", "ret", "leave", "enter")):
        accesses.append(Access("stack", insn))
        if m.startswith("pop") and ops:
            state.set(ops[0], Lin.sym(opaque()))
        step = {"push": -8, "pop": 8}.get(m.rstrip("q"))
        state.gpr["rsp"] = state.gpr["rsp"] + step if step else Lin.sym(opaque())
        return
    if any(op.mem is not None and op.mem["seg"] in ("es", "ds") for op in ops) or \
            m.rstrip("bwlq") in ("movs", "stos", "lods", "cmps", "scas"):
        accesses.append(Access("string", insn))
        state.clobber(["rax", "rcx", "rsi", "rdi"])
        return

    memory = [i for i, op in enumerate(ops) if op.mem is not None]
    if len(memory) > 1 or any(op.unknown for op in ops):
        accesses.append(Access("other", insn))
        return
    dest = ops[-1] if ops else None
    values = [state.get(op) if op.mem is None else None for op in ops]

    if memory:
        i = memory[0]
        address, rip = address_of(ops[i].mem, state, insn)
        reg_ops = [op for op in ops if op.reg is not None]
        reg_op = reg_ops[0] if reg_ops else None
        width = access_width(insn, reg_op)
        writes_memory = i == len(ops) - 1 and not READ_ONLY.match(m)
        if writes_memory and MOVE.match(m) and not EXTENSION.match(m) and len(ops) == 2:
            src = ops[0]
            via = "xmm" if src.is_xmm() else "gpr" if src.is_gpr() else \
                "zero" if src.imm == 0 else "immediate" if src.imm is not None else "other"
            accesses.append(Access("store", insn, address, width, via, state.get(src), rip))
            return
        if writes_memory:
            accesses.append(Access("rmw", insn, address, width, "other", None, rip))
            return
        via = "xmm" if reg_op is not None and reg_op.is_xmm() else \
            "gpr" if reg_op is not None and reg_op.is_gpr() and GPR[reg_op.reg][1] == width else \
            "extended" if reg_op is not None and reg_op.is_gpr() else "other"
        access = Access("load", insn, address, width, via, None, rip)
        accesses.append(access)
        access.value = load_value(access)
        values[i] = access.value if via == "xmm" else Lin.sym(access.value)
        if EXTENSION.match(m):
            values[i] = Lin.sym(opaque())

    if dest is None or dest.reg is None:
        return  # cmp, test, or an instruction without a register result
    if m in ("xchg",) and len(ops) == 2 and ops[0].reg is not None:
        a, b = state.get(ops[0]), state.get(ops[1])
        state.set(ops[0], b)
        state.set(ops[1], a)
        return
    if READ_ONLY.match(m):
        return
    if m in ("cltq", "cqto", "cltd", "cwtl", "cdqe") or (m.startswith(("mul", "div", "idiv", "imul")) and len(ops) == 1):
        state.clobber(["rax", "rdx"])
        return

    src = values[0]
    if dest.is_xmm():
        if m in ("movsd", "movq", "movss", "movd", "movapd", "movaps") and len(ops) == 2 and \
                (ops[0].is_xmm() or ops[0].mem is not None):
            state.set(dest, src)
        elif m in ("mulsd", "addsd", "subsd", "divsd") and len(ops) == 2:
            state.set(dest, fp_op(m[:3], state.get(dest), src))
        else:
            state.set(dest, opaque())
        return
    if not dest.is_gpr() or len(ops) > 2 and not m.startswith("imul"):
        state.set(dest, Lin.sym(opaque()))
        return
    if not isinstance(src, Lin):
        state.set(dest, Lin.sym(opaque()))
        return
    old = state.get(dest)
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
    elif m.startswith("imul") and len(ops) == 2 and (src.is_const() or old.is_const()):
        result = src.const * old if src.is_const() else old.const * src
    elif m.startswith("neg") and len(ops) == 1:
        result = (-1) * old
    elif m.startswith(("inc", "dec")) and len(ops) == 1:
        result = old + (1 if m.startswith("inc") else -1)
    else:
        result = Lin.sym(opaque())
    state.set(dest, result)


# ---------------------------------------------------------------------------
# What each timed loop must do.


class Expected:
    def __init__(self, kind, array, offset, width, via):
        self.kind, self.array, self.offset, self.width, self.via = kind, array, offset, width, via

    def matches(self, access):
        return (access.kind, access.array, access.offset, access.width, access.via) == \
            (self.kind, self.array, self.offset, self.width, self.via)


VIA_TEXT = {"gpr": "a general-purpose register", "xmm": "an SSE register", "zero": "the immediate 0",
            "immediate": "an immediate other than 0", "extended": "a register of another width",
            "other": "a folded or unknown operand"}


def describe(kind, array, offset, width, via):
    where = f"{array}+{offset:#x}" if array is not None else "an address that is not array + offset"
    size = f"an {width}-byte" if width == 8 else f"a {width}-byte"
    if kind == "load":
        return f"{size} load of {where} into {VIA_TEXT.get(via, via)}"
    if kind == "store":
        return f"{size} store of {VIA_TEXT.get(via, via)} to {where}"
    return {"rmw": f"a read-modify-write of {where}", "stack": "a stack access", "call": "a call",
            "string": "a string instruction"}.get(kind, "a memory access of unknown form")


class TimedLoop:
    def __init__(self, symbol, title, arrays, step, advance, sse, plain_loads=True, values=None, scalar=False):
        self.symbol, self.title = symbol, title
        self.arrays = arrays  # argument register -> array name
        self.step = step  # the Expected accesses of one step, in order
        self.advance = advance  # bytes from one step to the next
        self.sse = sse  # the SSE mnemonics the function may use at all
        self.plain_loads = plain_loads  # loads only as moves, not folded into arithmetic
        self.values = values  # element loads -> value stored, per kernel
        self.scalar = scalar  # reads the double scalar once before its loops


def sweep(symbol, title, element_size, kind, width, count, via, sse):
    step = [Expected(kind, "block", width * k, width, via) for k in range(count)]
    return TimedLoop(symbol, title, {"rdi": "block"}, step, 64 * element_size, sse)


def kernel(name, loads, store, integer_value, real_value, sse):
    loops = []
    for code, element, size, via, value in (("j", "uint32_t", 4, "gpr", integer_value),
                                            ("d", "double", 8, "xmm", real_value)):
        step = []
        for k in range(32):
            step += [Expected("load", array, k * size, size, via) for array in loads]
            step.append(Expected("store", store, k * size, size, via))
        symbol = f"_Z{len(name) + 7}{name}_passesPV{code}S0_S0_jj"
        loops.append(TimedLoop(symbol, f"{name}_passes({element})", {"rdi": "a", "rsi": "b", "rdx": "c"}, step,
                               32 * size, sse if code == "d" else set(), plain_loads=False, values=value,
                               scalar=code == "d" and "mulsd" in sse))
    return loops


S = ("scalar",)
TIMED_LOOPS = [
    # sweep, element size, access kind, width, accesses per step, through, SSE
    sweep("_Z12write_passesPVjjj", "write_passes(uint32_t)", 4, "store", 4, 64, "zero", set()),
    sweep("_Z11read_passesPVjjj", "read_passes(uint32_t)", 4, "load", 4, 64, "gpr", set()),
    sweep("_Z12write_passesPVdjj", "write_passes(double)", 8, "store", 4, 128, "zero", set()),
    sweep("_Z11read_passesPVdjj", "read_passes(double)", 8, "load", 8, 64, "xmm", {"movsd", "movq"}),
    # kernel, arrays loaded per element in order, array stored, value stored
    # (integer, double) from the element's loads L, SSE mnemonics allowed
    *kernel("copy", ["a"], "c", lambda L: Lin.sym(L["a"]), lambda L: L["a"], {"movsd", "movq"}),
    *kernel("scale", ["c"], "b", lambda L: 3 * Lin.sym(L["c"]), lambda L: fp_op("mul", S, L["c"]),
            {"movsd", "movq", "mulsd"}),
    *kernel("add", ["a", "b"], "c", lambda L: Lin.sym(L["a"]) + Lin.sym(L["b"]),
            lambda L: fp_op("add", L["a"], L["b"]), {"movsd", "movq", "addsd"}),
    *kernel("triad", ["b", "c"], "a", lambda L: Lin.sym(L["c"]) + 3 * Lin.sym(L["b"]),
            lambda L: fp_op("add", L["c"], fp_op("mul", S, L["b"])), {"movsd", "movq", "mulsd", "addsd"}),
]

# ---------------------------------------------------------------------------
# Reading the executable.


def run(objdump, *args):
    result = subprocess.run([objdump, *args], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{objdump} {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def elf_machine(path):
    with open(path, "rb") as f:
        header = f.read(20)
    if len(header) < 20 or header[:4] != b"\x7fELF":
        raise RuntimeError(f"{path} is not an ELF executable")
    return header[4], struct.unpack_from("<H" if header[5] == 1 else ">H", header, 18)[0]


def functions(listing):
    """symbol -> list of Insn, from objdump -d output."""
    result, current = {}, None
    for line in listing.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if header:
            current = result.setdefault(header[1], [])
            continue
        insn = re.match(r"^\s*([0-9a-f]+):\t(.*)$", line)
        if insn and current is not None:
            current.append(Insn(int(insn[1], 16), insn[2].strip()))
        elif not line.strip() or line.startswith("Disassembly"):
            current = None
    return result


class Image:
    """The constant data of the executable: .rodata, and .data, where g++
    keeps a const volatile object (it never treats one as read-only)."""

    SECTIONS = (".rodata", ".data")

    def __init__(self, objdump, path):
        self.objdump, self.path = objdump, path
        self.sections = {}
        for line in run(objdump, "-h", path).splitlines():
            fields = line.split()
            if len(fields) > 4 and fields[1] in self.SECTIONS:
                self.sections[fields[1]] = (int(fields[3], 16), int(fields[2], 16))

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
        return struct.unpack("<d", data[:8])[0] if len(data) >= 8 else None


# ---------------------------------------------------------------------------
# Checking one function.


class Fault(Exception):
    pass


def scratch_state():
    return State({r: Lin.sym(("x", r)) for r in GPR64}, {x: ("x", x) for x in XMM})


def touches_memory(insn):
    accesses = []
    execute(insn, scratch_state(), accesses, lambda access: opaque())
    return bool(accesses)


def find_loops(insns, title):
    """[(inner, nest)]: for every inner loop that accesses memory, the index
    ranges [first, last] of it and of the outermost loop around it."""
    position = {insn.address: i for i, insn in enumerate(insns)}

    def falls_through(s, e):  # a backward jump to code that returns is no loop
        return not any(insn.mnemonic.startswith("ret") or insn.mnemonic.startswith("jmp") and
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
    steps = [(s, e) for s, e in innermost if any(touches_memory(insn) for insn in insns[s:e + 1])]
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


def banned_instructions(loop, insns):
    """Instructions the function must not contain at all: the first of each
    kind, and how many there are."""
    low, high = insns[0].address, insns[-1].address
    banned = {}
    for insn in insns:
        m = insn.mnemonic
        regs = [op.reg for op in insn.ops if op.reg is not None]
        if m.startswith(("vfmadd", "vfmsub", "vfnmadd", "vfnmsub")):
            kind = "FMA instruction"
        elif m.startswith("v") or any(r.startswith(("ymm", "zmm")) for r in regs):
            kind = "vector (AVX) instruction"
        elif any(r.startswith("xmm") for r in regs) and m not in loop.sse:
            packed = m.endswith(("ps", "pd")) or m.startswith(("p", "movdq", "unpck", "shuf"))
            kind = "packed vector instruction" if packed else "unexpected SSE instruction"
        elif m.startswith("f") or any(r.startswith("st") for r in regs):
            kind = "x87 floating-point instruction"
        elif m.startswith("call"):
            kind = "call"
        elif insn.is_branch() and (insn.target is None or not low <= insn.target <= high):
            kind = "jump out of the function"
        elif "lock" in insn.prefixes:
            kind = "locked instruction"
        else:
            continue
        banned.setdefault(kind, []).append(insn)
    return [f"{loop.title}: {kind} {found[0]}" + (f" (and {len(found) - 1} more)" if len(found) > 1 else "")
            for kind, found in banned.items()]


def check_function(loop, insns, image):
    """Returns a list of fault messages (empty when the function is right)."""
    faults = banned_instructions(loop, insns)
    if faults:
        return faults
    title = loop.title
    loops = find_loops(insns, title)

    def read_scalar(access):
        """The symbol of a load before the steps: the scalar when it is one."""
        if not (access.rip and loop.scalar and access.via == "xmm" and access.width == 8):
            return opaque()
        address = access.address.const
        value = image.read_double(address) if image.in_data(address, 8) else None
        if value != REAL_SCALAR:
            fault = f"{title}: the scalar is read from {address:#x}, " + \
                (f"which holds {value!r}, not {REAL_SCALAR}" if image.in_data(address, 8) else "not from the program's data")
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
    linear = scratch_state()
    linear.gpr["rsp"] = Lin.sym(("entry", "rsp"))
    scalar_reads = []
    for j, insn in enumerate(insns):
        accesses = []
        execute(insn, linear, accesses, lambda access: opaque())
        if j in in_step:
            continue
        for access in accesses:
            if access.kind == "stack" or access.stack:
                continue
            if j not in in_loops and access.rip and loop.scalar and access.kind == "load" and access.via == "xmm":
                scalar_reads.append(insn)
                continue
            where = "in the repetition loop" if j in in_loops else "outside the loops"
            faults.append(f"{title}: memory access {where}, not in a step: {insn}")
    if loop.scalar and len(scalar_reads) != 1:
        faults.append(f"{title}: the scalar is read {len(scalar_reads)} times before the loops, expected once")

    for inner, nest in loops:
        faults += check_step(loop, insns, inner, nest, read_scalar)
    return faults


def walk_to(insns, start, read_scalar):
    """The state at the first arrival at insns[start], following the code
    from the entry: conditional branches are taken only to that instruction,
    so every loop on the way is left after one pass."""
    position = {insn.address: i for i, insn in enumerate(insns)}
    state = State({r: Lin.sym(("entry", r)) for r in GPR64}, {x: ("entry", x) for x in XMM})
    i = 0
    for _ in range(2 * len(insns)):
        if i == start or i >= len(insns) or insns[i].mnemonic.startswith("ret"):
            break
        insn = insns[i]
        execute(insn, state, [], read_scalar)
        if insn.is_branch() and insn.target == insns[start].address:
            i = start
        elif insn.mnemonic.startswith("jmp"):
            i = position.get(insn.target, len(insns))
        else:
            i += 1
    return state if i == start else None


def check_step(loop, insns, inner, nest, read_scalar):
    start, end = inner
    head = insns[start]
    step_name = f"{loop.title}: step {head.address:x}-{insns[end].address:x}"
    first = walk_to(insns, start, read_scalar)
    if first is None:
        return [f"{step_name}: no path from the entry reaches it"]

    # A register the loops change holds, at a step, the value it had when the
    # step began; any other, the value it had when the loops were entered.
    written = set()
    for insn in insns[nest[0]:nest[1] + 1]:
        scratch = scratch_state()
        execute(insn, scratch, [], lambda access: opaque())
        written |= scratch.written
    state = State({r: Lin.sym(("head", r)) if r in written else first.gpr[r] for r in GPR64},
                  {x: ("head", x) if x in written else first.xmm[x] for x in XMM})
    accesses = []
    for insn in insns[start:end]:
        execute(insn, state, accesses, lambda access: ("load", len(accesses) - 1))
    for access in accesses:
        resolve(access, loop.arrays)
        if access.kind == "load" and loop.plain_loads and not MOVE.match(access.insn.mnemonic):
            access.via = "other"

    faults = []
    for kind in ("load", "store"):
        found = sum(a.kind == kind for a in accesses)
        wanted = sum(e.kind == kind for e in loop.step)
        if found != wanted:
            faults.append(f"{step_name}: {found} {kind}s, expected {wanted}")
    for n, (access, expected) in enumerate(itertools.zip_longest(accesses, loop.step)):
        if access is None or expected is None or not expected.matches(access):
            found = f"{access.insn}, {describe(access.kind, access.array, access.offset, access.width, access.via)}" \
                if access else "the end of the step"
            want = describe(expected.kind, expected.array, expected.offset, expected.width, expected.via) \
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
        advance = advance + coefficient * (state.gpr[symbol[1]] - Lin.sym(symbol))
        start_index = start_index + coefficient * first.gpr[symbol[1]]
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


def resolve(access, arrays):
    """Splits the address into array, index term and byte offset."""
    if access.address is None:
        return
    bases = [s for s in access.address.terms if s[0] == "entry" and s[1] in arrays]
    others = {s: c for s, c in access.address.terms.items() if s not in bases}
    if len(bases) != 1 or access.address.terms[bases[0]] != 1 or access.rip or \
            any(s[0] != "head" for s in others):
        return
    access.array = arrays[bases[0][1]]
    access.offset = access.address.const
    access.index = others


# ---------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--objdump", default="objdump", help="GNU objdump to disassemble with")
    parser.add_argument("program", help="the vantrel executable")
    args = parser.parse_args()

    try:
        elf_class, machine = elf_machine(args.program)
    except (OSError, RuntimeError) as error:
        print(f"cannot read the program: {error}", file=sys.stderr)
        return 1
    if elf_class != 2 or machine != 62:
        print(f"skipped: {args.program} is not an x86-64 executable (ELF machine {machine})")
        return SKIP

    objdump = shutil.which(args.objdump)
    if objdump is None:
        print(f"objdump not found ({args.objdump}): install binutils", file=sys.stderr)
        return 1
    try:
        if "GNU objdump" not in run(objdump, "--version"):
            print(f"{objdump} is not GNU objdump", file=sys.stderr)
            return 1
        listing = functions(run(objdump, "-d", "--no-show-raw-insn", "-M", "att", "-j", ".text", args.program))
        image = Image(objdump, args.program)
    except (OSError, RuntimeError) as error:
        print(error, file=sys.stderr)
        return 1

    faults = []
    for loop in TIMED_LOOPS:
        if loop.symbol not in listing or not listing[loop.symbol]:
            faults.append(f"{loop.title}: function {loop.symbol} not found in the program")
            continue
        try:
            found = check_function(loop, listing[loop.symbol], image)
        except Fault as fault:
            found = [str(fault)]
        faults += found
        if not found:
            loads = sum(e.kind == "load" for e in loop.step)
            stores = sum(e.kind == "store" for e in loop.step)
            print(f"ok {loop.title}: {loads} loads, {stores} stores per step")
    for fault in faults:
        print(f"FAIL {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
