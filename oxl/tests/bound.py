"""Reads and writes bound programs (oxlc's output) for the tests.

A bound program is the prototype's bytes, the marker "<ZEB OXLC>", a header
(u16 interior-node count of the main tree, u16 0, three flag bytes: needs
input, eager splitting, ENVIRON used), the literal table (u16 count, then
per literal: u8 kind code, u16 flags, u16 length, text, and for NAME
literals an optional value record: u8 1, u16 length, bytes), one tree per
function literal in literal order, then the main tree. Every u16 is high
byte first. Trees are in prefix order: 0 for a missing operand; a leaf is
its kind code, u16 flags (not for REGEX), u16 literal number (BUILTIN: its
row + 2); an interior node is its kind code, then left, then right.

  decode(data, proto_len=None) -> Program
  encode(program) -> bytes after the prototype (marker included)
  show(tree, program) -> S-expression text of a tree
"""
import struct

MARKER = b"<ZEB OXLC>"

KINDS = {
    257: "PARAM", 258: "ARRAY", 259: "FUNC", 260: "FIELD", 261: "IN", 262: "INDEX",
    263: "CONCAT", 264: "NOT", 265: "AND", 266: "OR", 267: "POW", 268: "COND", 269: "EQ",
    270: "NE", 271: "GE", 272: "LE", 273: "GT", 274: "LT", 275: "ADD", 276: "SUB",
    277: "MUL", 278: "DIV", 279: "MOD", 280: "POSTINC", 281: "POSTDEC", 282: "PREINC",
    283: "PREDEC", 284: "GETLINE", 285: "BUILTIN_CALL", 286: "REGEX", 287: "MATCH",
    288: "NOMATCH", 289: "ASSIGN", 290: "PRINT", 291: "PRINTF", 292: "EXIT", 293: "RETURN",
    294: "BREAK", 295: "CONTINUE", 296: "NEXT", 297: "DELETE", 298: "WHILE", 299: "DO",
    300: "FOR", 301: "FORIN", 302: "IF", 303: "CONST", 304: "NAME", 305: "BUILTIN",
    306: "FUNCTION", 307: "BEGIN", 308: "END", 310: "ELSE", 311: "PACT", 313: "CALL",
    316: "PIPE_CMD", 335: "LIST", 336: "PIPE_OUT", 337: "OUT", 338: "APPEND",
    339: "ADD_ASSIGN", 340: "SUB_ASSIGN", 341: "MUL_ASSIGN", 342: "DIV_ASSIGN",
    343: "MOD_ASSIGN", 344: "POW_ASSIGN", 345: "COLON",
}
NUMBER = {v: k for k, v in KINDS.items()}
LEAVES = {"PARAM", "ARRAY", "FUNC", "REGEX", "CONST", "NAME", "BUILTIN"}
BUILTINS = ["exp", "getline", "index", "int", "length", "log", "split", "sprintf", "sqrt",
            "substr", "rand", "srand", "sin", "cos", "atan2", "sub", "gsub", "match",
            "system", "ord", "toupper", "tolower", "asort", "close"]
FINT, FREAL, FSTR, FNONTOK, FSTRINT, FSTRREAL = 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000


def code(kind):
    return (NUMBER[kind] - 383) & 0xFF


def kind_of(c):
    return KINDS.get(((c + 127) & 0xFF) + 256)


class Damaged(Exception):
    pass


class Literal:
    def __init__(self, kind, flags, text, value=None):
        self.kind, self.flags, self.text, self.value = kind, flags, text, value

    def __repr__(self):
        v = "" if self.value is None else f" = {self.value!r}"
        return f"{self.kind} {self.flags:#06x} {self.text!r}{v}"


class Leaf:
    def __init__(self, kind, flags, number):
        self.kind, self.flags, self.number = kind, flags, number


class Node:
    def __init__(self, kind, left, right):
        self.kind, self.left, self.right = kind, left, right


class Program:
    def __init__(self):
        self.prototype = b""
        self.nodes = 0
        self.reserved = 0
        self.needs_input = self.eager = self.environ = 0
        self.literals = []
        self.functions = []   # (literal number, tree) in literal order
        self.main = None


class _Reader:
    def __init__(self, data, pos):
        self.d, self.p = data, pos

    def take(self, n):
        if self.p + n > len(self.d):
            raise Damaged(f"cut short at {self.p}")
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]


def image_end(data):
    """The end of a PE file's last section, where a bound program starts."""
    lfanew = struct.unpack_from("<I", data, 0x3C)[0]
    nsec = struct.unpack_from("<H", data, lfanew + 6)[0]
    opt = struct.unpack_from("<H", data, lfanew + 20)[0]
    end = 0
    for i in range(nsec):
        sh = lfanew + 24 + opt + 40 * i
        size, ptr = struct.unpack_from("<II", data, sh + 16)
        if size:
            end = max(end, ptr + size)
    return end


def decode(data, proto_len=None):
    if proto_len is None:
        proto_len = image_end(data) if data[:2] == b"MZ" else data.index(MARKER)
    p = Program()
    p.prototype = data[:proto_len]
    r = _Reader(data, proto_len)
    if r.take(10) != MARKER:
        raise Damaged("no marker")
    p.nodes, p.reserved = r.u16(), r.u16()
    p.needs_input, p.eager, p.environ = r.u8(), r.u8(), r.u8()
    for _ in range(r.u16()):
        kind = kind_of(r.u8())
        flags = r.u16()
        text = r.take(r.u16())
        value = None
        if kind == "NAME" and r.p < len(data) and data[r.p] == 1:
            r.u8()
            value = r.take(r.u16())
        p.literals.append(Literal(kind, flags, text, value))
    for n, lit in enumerate(p.literals):
        if lit.kind == "FUNC":
            p.functions.append((n, _tree(r, [0])))
    count = [0]
    p.main = _tree(r, count)
    if r.p != len(data):
        raise Damaged(f"{len(data) - r.p} bytes after the main tree")
    p.counted = count[0]
    return p


def _tree(r, count):
    # prefix order without recursion: slots wait on a stack (parent, side)
    root = [None]
    stack = [(root, 0)]
    while stack:
        holder, side = stack.pop()
        c = r.u8()
        if c == 0:
            item = None
        else:
            kind = kind_of(c)
            if kind is None:
                raise Damaged(f"kind code {c:#x}")
            if kind in LEAVES:
                flags = 0 if kind == "REGEX" else r.u16()
                item = Leaf(kind, flags, r.u16())
            else:
                count[0] += 1
                item = Node(kind, None, None)
                stack.append((item, 1))
                stack.append((item, 0))
        if isinstance(holder, list):
            holder[0] = item
        elif side == 0:
            holder.left = item
        else:
            holder.right = item
    return root[0]


def _u16(v):
    if not 0 <= v <= 0xFFFF:
        raise ValueError(v)
    return struct.pack(">H", v)


def encode(p):
    """The bytes after the prototype: marker, header, literals, trees."""
    out = bytearray(MARKER)
    out += _u16(p.nodes) + _u16(p.reserved) + bytes([p.needs_input, p.eager, p.environ])
    out += _u16(len(p.literals))
    for lit in p.literals:
        out += bytes([code(lit.kind)]) + _u16(lit.flags) + _u16(len(lit.text)) + lit.text
        if lit.value is not None:
            out += b"\x01" + _u16(len(lit.value)) + lit.value
    for _, t in p.functions:
        out += encode_tree(t)
    out += encode_tree(p.main)
    return bytes(out)


def encode_tree(t):
    out = bytearray()
    stack = [t]
    while stack:
        t = stack.pop()
        if t is None:
            out.append(0)
        elif isinstance(t, Leaf):
            out.append(code(t.kind))
            if t.kind != "REGEX":
                out += _u16(t.flags)
            out += _u16(t.number)
        else:
            out.append(code(t.kind))
            stack.append(t.right)
            stack.append(t.left)
    return bytes(out)


def count_nodes(t):
    n, stack = 0, [t]
    while stack:
        t = stack.pop()
        if isinstance(t, Node):
            n += 1
            stack += [t.left, t.right]
    return n


def show(t, p):
    """A tree as text: leaves by their literal text, nodes as (KIND l r)."""
    if t is None:
        return "-"
    if isinstance(t, Leaf):
        if t.kind == "BUILTIN":
            return BUILTINS[t.number - 2] if 2 <= t.number < 26 else f"?builtin{t.number}"
        if t.number >= len(p.literals):
            return f"?lit{t.number}"
        lit = p.literals[t.number]
        text = lit.text.decode("latin-1")
        if lit.kind == "CONST" and lit.flags & FSTR:
            return '"' + text + '"'
        if lit.kind == "REGEX":
            return "/" + text + "/"
        if lit.kind == "PARAM":
            return "%" + text
        return text
    return f"({t.kind} {show(t.left, p)} {show(t.right, p)})"
