#!/usr/bin/env python3
"""Write locale category files from a text description.

  mklocale.py DESC -o FILE     the description holds one category: write it to FILE
  mklocale.py DESC -d DIR      write DIR/<category name> for each category

A category file (little-endian) is a 22-byte header (the category name in 20
NUL-padded bytes, the version 257 as i16), two 24-byte section headers (i32
unused, record size, number of pointer fields, offset of the first pointer
field, pool size, file offset of the record), then each section's record
followed by its string pool. Pointer fields hold offsets into the pool.

The description is read line by line; '#' outside quotes starts a comment.
Tokens are words, numbers (decimal or 0x hexadecimal), 'c' character
literals and "strings" (escapes \\\\ \\" \\' \\n \\t \\r \\xNN). A byte (KEY) is a
number or a character literal; KEY..KEY is a range.

  category NAME        starts the file of a category (LC_CTYPE, LC_COLLATE,
                       LC_TIME, LC_NUMERIC, LC_MONETARY, LC_MESSAGES)

LC_CTYPE starts from the built-in tables:
  ctype KEY[..KEY] CLASS...  the bytes' class bits, replacing theirs. CLASS:
                       lower upper digit xdigit space sp cntrl punct blank
                       graph print alpha, or a number (raw bits)
  pair A B             A and B are each other's other case
  swap A B             the other case of A is B (one way)
  clear                no classes and no case pairs at all

LC_COLLATE (every weight 0 unless given):
  levels N             number of weight levels, 1 or 2
  backward L           level L (1 or 2) is applied to the string read backwards
  byteorder            every byte c weighs rank c + 1 on every level
  weight KEY W1 [W2]   the weights of a byte, or of a "string": a string of two
                       or more bytes is a multi-character element (kept in the
                       order of first mention). W is 0 (ignored), a rank n >= 1,
                       written as the 16-bit weight ((n-1)/254+1)*256 +
                       (n-1)%254+2 (no zero byte, order kept), a 0xHHHH value
                       written as it is, or up to four ranks joined by ','
                       (an expansion: entry k of the expansion table, weight -k;
                       entry 0 is left empty)

LC_TIME: d_t_fmt d_fmt t_fmt t_fmt_ampm am pm (one string each), abday and day
(7 strings), abmon and mon (12 strings).
LC_NUMERIC: decimal_point thousands_sep grouping (strings).
LC_MONETARY: int_curr_symbol currency_symbol mon_decimal_point
mon_thousands_sep mon_grouping positive_sign negative_sign (strings);
int_frac_digits frac_digits p_cs_precedes p_sep_by_space n_cs_precedes
n_sep_by_space p_sign_posn n_sign_posn (numbers 0-255).
LC_MESSAGES: yesexpr noexpr (strings).
Fields not given keep the built-in ("POSIX") values.

Damaged files, for tests of the loader:
  version N            the header's version (default 257)
  name TEXT            the header's name (default the category's)
  recsize S N          the record size written in section S's header
  nptr S N             the number of pointer fields written in section S's header
  poolsize S N         the pool size written in section S's header
  truncate N           the file is cut to N bytes
"""
import argparse
import os
import re
import struct
import sys

CATEGORIES = ["LC_CTYPE", "LC_COLLATE", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES"]

CLASSES = {"lower": 0x01, "upper": 0x02, "digit": 0x04, "xdigit": 0x08, "space": 0x10, "sp": 0x20,
           "cntrl": 0x40, "punct": 0x80, "blank": 0x100, "graph": 0x200, "print": 0x400,
           "alpha": 0x800}

TIME_FIELDS = (["d_t_fmt", "d_fmt", "t_fmt", "t_fmt_ampm", "am", "pm"] +
               [("abday", 7), ("day", 7), ("abmon", 12), ("mon", 12)])
TIME_POSIX = (["%a %b %e %H:%M:%S %Y", "%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p", "AM", "PM"] +
              "Sun Mon Tue Wed Thu Fri Sat".split() +
              "Sunday Monday Tuesday Wednesday Thursday Friday Saturday".split() +
              "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split() +
              ("January February March April May June July August September October "
               "November December").split())
NUMERIC_FIELDS = ["decimal_point", "thousands_sep", "grouping"]
NUMERIC_POSIX = [".", "", ""]
MONETARY_STRINGS = ["int_curr_symbol", "currency_symbol", "mon_decimal_point",
                    "mon_thousands_sep", "mon_grouping", "positive_sign", "negative_sign"]
MONETARY_CHARS = ["int_frac_digits", "frac_digits", "p_cs_precedes", "p_sep_by_space",
                  "n_cs_precedes", "n_sep_by_space", "p_sign_posn", "n_sign_posn"]
MESSAGES_FIELDS = ["yesexpr", "noexpr"]
MESSAGES_POSIX = ["^[yY]", "^[nN]"]


class DescError(Exception):
    pass


def posix_ctype():
    """The built-in class table (257 entries, EOF first) and case table."""
    LO, UP, DG, HX, SP, SP1, CT, PU, BL, GR, PR, AL = (
        0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800)
    t = [0] * 256
    swap = [0] * 256
    for c in range(32):
        t[c] = CT
    t[127] = CT
    t[9] = CT | SP | BL
    for c in range(10, 14):
        t[c] = CT | SP
    t[32] = PR | BL | SP | SP1
    for c in range(33, 127):
        t[c] = PR | GR | PU
    for c in range(48, 58):
        t[c] = PR | GR | DG
    for c in range(26):
        hx = HX if c < 6 else 0
        t[97 + c] = AL | PR | GR | LO | hx
        t[65 + c] = AL | PR | GR | UP | hx
        swap[97 + c], swap[65 + c] = 65 + c, 97 + c
    lower = list(range(129, 142)) + [145] + list(range(147, 153)) + list(range(160, 165)) + [166, 167]
    upper = [128, 142, 143, 144, 146, 153, 154, 165]
    for c in lower:
        t[c], swap[c] = AL | PR | GR | LO, c
    for c in upper:
        t[c], swap[c] = AL | PR | GR | UP, c
    for c in list(range(155, 160)) + list(range(168, 176)):
        t[c] = PR | GR | PU
    for c in range(176, 256):
        t[c] = CT
    for a, b in [(128, 135), (129, 154), (130, 144), (132, 142), (134, 143), (145, 146),
                 (148, 153), (164, 165)]:
        swap[a], swap[b] = b, a
    return [0] + t, swap


TOKEN = re.compile(r"""\s*(?:(\#.*)|'((?:\\.|[^'\\])*)'|"((?:\\.|[^"\\])*)"|(\.\.)|([^\s'".#]+))""")


def unescape(s):
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,2}", s[i + 2:])
                if not m:
                    raise DescError("\\x needs hexadecimal digits")
                out.append(int(m.group(0), 16))
                i += 2 + len(m.group(0))
                continue
            esc = {"n": 10, "t": 9, "r": 13, "\\": 92, '"': 34, "'": 39, "0": 0}
            if n not in esc:
                raise DescError(f"unknown escape \\{n}")
            out.append(esc[n])
            i += 2
            continue
        out += c.encode("latin-1")
        i += 1
    return bytes(out)


class Tok:
    def __init__(self, kind, value):
        self.kind, self.value = kind, value  # kind: word, char, str, range

    def __repr__(self):
        return f"{self.kind}:{self.value!r}"


def tokenize(line):
    toks, pos = [], 0
    while pos < len(line):
        if not line[pos:].strip():
            break
        m = TOKEN.match(line, pos)
        if not m or m.end() == pos:
            raise DescError(f"cannot read {line[pos:].strip()!r}")
        pos = m.end()
        if m.group(1) is not None:
            break
        if m.group(2) is not None:
            b = unescape(m.group(2))
            if len(b) != 1:
                raise DescError("a character literal holds one byte")
            toks.append(Tok("char", b[0]))
        elif m.group(3) is not None:
            toks.append(Tok("str", unescape(m.group(3))))
        elif m.group(4) is not None:
            toks.append(Tok("range", None))
        else:
            toks.append(Tok("word", m.group(5)))
    return toks


def number(tok):
    if tok.kind == "char":
        return tok.value
    if tok.kind == "word":
        try:
            return int(tok.value, 0)
        except ValueError:
            pass
    raise DescError(f"a number is needed, not {tok.value!r}")


def byte(tok):
    v = number(tok)
    if not 0 <= v <= 255:
        raise DescError(f"{v} is not a byte")
    return v


def string(tok):
    if tok.kind != "str":
        raise DescError(f"a \"string\" is needed, not {tok.value!r}")
    return tok.value


def rank(n):
    if n == 0:
        return 0
    if not 1 <= n <= 127 * 254:
        raise DescError(f"rank {n} out of range")
    return ((n - 1) // 254 + 1) << 8 | ((n - 1) % 254 + 2)


class Category:
    def __init__(self, name):
        if name not in CATEGORIES:
            raise DescError(f"unknown category {name}")
        self.name = name
        self.hname = name.encode()
        self.version = 257
        self.recsize = {}
        self.nptr = {}
        self.poolsize = {}
        self.truncate = None
        if name == "LC_CTYPE":
            self.ctype, self.swap = posix_ctype()
        elif name == "LC_COLLATE":
            self.levels = 1
            self.levflags = [0, 0, 0, 0]
            self.w = [[0, 0] for _ in range(256)]
            self.elems = []     # (text, [w1, w2])
        elif name == "LC_TIME":
            self.strings = list(TIME_POSIX)
        elif name == "LC_NUMERIC":
            self.strings = list(NUMERIC_POSIX)
        elif name == "LC_MONETARY":
            self.strings = [""] * 7
            self.chars = [127] * 8
        elif name == "LC_MESSAGES":
            self.strings = list(MESSAGES_POSIX)

    # -- reading directives
    def directive(self, toks):
        key = toks[0].value if toks[0].kind == "word" else None
        args = toks[1:]
        if key == "version":
            self.version = number(args[0])
        elif key == "name":
            self.hname = string(args[0])
        elif key == "recsize":
            self.recsize[number(args[0])] = number(args[1])
        elif key == "nptr":
            self.nptr[number(args[0])] = number(args[1])
        elif key == "poolsize":
            self.poolsize[number(args[0])] = number(args[1])
        elif key == "truncate":
            self.truncate = number(args[0])
        elif self.name == "LC_CTYPE":
            self.ctype_directive(key, args)
        elif self.name == "LC_COLLATE":
            self.collate_directive(key, args)
        else:
            self.string_directive(key, args)

    def keys(self, args):
        """A byte or a range at the front of args: (bytes, rest)."""
        lo = byte(args[0])
        if len(args) > 2 and args[1].kind == "range":
            hi = byte(args[2])
            if hi < lo:
                raise DescError("empty range")
            return list(range(lo, hi + 1)), args[3:]
        return [lo], args[1:]

    def ctype_directive(self, key, args):
        if key == "ctype":
            cs, rest = self.keys(args)
            bits = 0
            for t in rest:
                if t.kind == "word" and t.value in CLASSES:
                    bits |= CLASSES[t.value]
                else:
                    bits |= number(t)
            for c in cs:
                self.ctype[c + 1] = bits
        elif key == "pair":
            a, b = byte(args[0]), byte(args[1])
            self.swap[a], self.swap[b] = b, a
        elif key == "swap":
            self.swap[byte(args[0])] = byte(args[1])
        elif key == "clear":
            self.ctype = [0] * 257
            self.swap = [0] * 256
        else:
            raise DescError(f"unknown LC_CTYPE directive {key}")

    def weight(self, tok):
        if tok.kind == "word" and "," in tok.value:
            parts = tok.value.split(",")
            if len(parts) > 4:
                raise DescError("an expansion holds at most four weights")
            return [rank(int(p, 0)) for p in parts]
        if tok.kind == "word" and tok.value.lower().startswith("0x"):
            v = int(tok.value, 16)
            if not 0 <= v <= 0x7FFF:
                raise DescError("a weight is a positive 16-bit value")
            return v
        return rank(number(tok))

    def collate_directive(self, key, args):
        if key == "levels":
            n = number(args[0])
            if n not in (1, 2):
                raise DescError("levels is 1 or 2")
            self.levels = n
        elif key == "backward":
            n = number(args[0])
            if n not in (1, 2):
                raise DescError("backward names level 1 or 2")
            self.levflags[n - 1] |= 0x02
        elif key == "byteorder":
            for c in range(256):
                self.w[c] = [rank(c + 1), rank(c + 1)]
        elif key == "weight":
            ws = [self.weight(t) for t in args[1:3]]
            if not ws:
                raise DescError("weight needs at least one weight")
            ws += [0] * (2 - len(ws))
            if args[0].kind == "str" and len(args[0].value) >= 2:
                text = args[0].value
                if len(text) > 31 or 0 in text:
                    raise DescError("an element has 2 to 31 bytes")
                for e in self.elems:
                    if e[0] == text:
                        e[1] = ws
                        break
                else:
                    self.elems.append([text, ws])
            else:
                k = args[0].value[0] if args[0].kind == "str" else byte(args[0])
                self.w[k] = ws
        else:
            raise DescError(f"unknown LC_COLLATE directive {key}")

    def string_directive(self, key, args):
        if self.name == "LC_TIME":
            idx = 0
            for f in TIME_FIELDS:
                fname, count = (f, 1) if isinstance(f, str) else f
                if fname == key:
                    if len(args) != count:
                        raise DescError(f"{key} takes {count} strings")
                    for i, t in enumerate(args):
                        self.strings[idx + i] = string(t)
                    return
                idx += count
        elif self.name == "LC_NUMERIC" and key in NUMERIC_FIELDS:
            self.strings[NUMERIC_FIELDS.index(key)] = string(args[0])
            return
        elif self.name == "LC_MONETARY" and key in MONETARY_STRINGS:
            self.strings[MONETARY_STRINGS.index(key)] = string(args[0])
            return
        elif self.name == "LC_MONETARY" and key in MONETARY_CHARS:
            v = number(args[0])
            if not 0 <= v <= 255:
                raise DescError(f"{key} is 0-255")
            self.chars[MONETARY_CHARS.index(key)] = v
            return
        elif self.name == "LC_MESSAGES" and key in MESSAGES_FIELDS:
            self.strings[MESSAGES_FIELDS.index(key)] = string(args[0])
            return
        raise DescError(f"unknown {self.name} field {key}")

    # -- writing
    def sections(self):
        """[(record, number of pointer fields, offset of the first, pool)]"""
        if self.name == "LC_CTYPE":
            return [(struct.pack("<257H", *self.ctype), 0, 0, b""),
                    (bytes(self.swap), 0, 0, b"")]
        if self.name == "LC_COLLATE":
            return [self.collate_section()]
        pool = bytearray()
        seen = {}
        ptrs = []
        for s in self.strings:
            if s not in seen:
                seen[s] = len(pool)
                pool += s + b"\0" if isinstance(s, bytes) else s.encode("latin-1") + b"\0"
            ptrs.append(seen[s])
        rec = struct.pack(f"<{len(ptrs)}I", *ptrs)
        if self.name == "LC_MONETARY":
            rec += bytes(self.chars)
        return [(rec, len(ptrs), 0, bytes(pool))]

    def collate_section(self):
        expansions = [[0, 0, 0, 0]]   # entry 0 is never used: weight -k is entry k

        def enc(w):
            if isinstance(w, list):
                expansions.append(w + [0] * (4 - len(w)))
                return -(len(expansions) - 1)
            return w

        flags = [0] * 256
        for text, _ in self.elems:
            flags[text[0]] |= 0x01
            flags[text[-1]] |= 0x02
        table = []
        for c in range(256):
            table += [flags[c], enc(self.w[c][0]), enc(self.w[c][1])]
        for _, ws in self.elems:
            table += [0, enc(ws[0]), enc(ws[1])]
        elems = b"".join(t.ljust(32, b"\0") + t[::-1].ljust(32, b"\0") for t, _ in self.elems)
        weights = struct.pack(f"<{len(table)}h", *table)
        pad = b"\0" * (-(len(elems) + len(weights)) % 4)
        expand = b"".join(struct.pack("<4h", *e) for e in expansions)
        pool = elems + weights + pad + expand
        off_w = len(elems)
        off_x = len(elems) + len(weights) + len(pad)
        rec = struct.pack("<iii4BIII16x", len(self.elems), 0, self.levels, *self.levflags,
                          0, off_w, off_x)
        return (rec, 3, 16, pool)

    def build(self):
        secs = self.sections()
        head = self.hname.ljust(20, b"\0")[:20] + struct.pack("<h", self.version)
        body = b""
        hdrs = []
        offset = 22 + 48
        for i, (rec, nptr, ptroff, pool) in enumerate(secs):
            size = self.recsize.get(i, len(rec))
            hdrs.append(struct.pack("<6i", 0, size, self.nptr.get(i, nptr), ptroff,
                                    self.poolsize.get(i, len(pool)), offset))
            body += rec + pool
            offset += len(rec) + len(pool)
        while len(hdrs) < 2:
            hdrs.append(b"\0" * 24)
        data = head + b"".join(hdrs) + body
        if self.truncate is not None:
            data = data[:self.truncate]
        return data


def parse(path):
    cats = []
    with open(path, encoding="latin-1") as fh:
        for no, line in enumerate(fh, 1):
            try:
                toks = tokenize(line.rstrip("\n"))
                if not toks:
                    continue
                if toks[0].kind == "word" and toks[0].value == "category":
                    if len(toks) != 2:
                        raise DescError("category needs one name")
                    cats.append(Category(toks[1].value))
                elif not cats:
                    raise DescError("a category line must come first")
                else:
                    cats[-1].directive(toks)
            except (DescError, IndexError, ValueError) as e:
                msg = str(e) if isinstance(e, DescError) else "missing or bad argument"
                sys.exit(f"{path}:{no}: {msg}")
    if not cats:
        sys.exit(f"{path}: no category")
    return cats


def main():
    ap = argparse.ArgumentParser(description="Write locale category files from a text description.")
    ap.add_argument("desc")
    g = ap.add_mutually_exclusive_group(required=True)
    g.add_argument("-o", dest="out", help="the file to write (one category)")
    g.add_argument("-d", dest="dir", help="the locale directory to write into")
    a = ap.parse_args()
    cats = parse(a.desc)
    if a.out:
        if len(cats) != 1:
            sys.exit(f"{a.desc}: -o takes a description of one category")
        targets = [(a.out, cats[0])]
    else:
        os.makedirs(a.dir, exist_ok=True)
        targets = [(os.path.join(a.dir, c.name), c) for c in cats]
    for path, c in targets:
        with open(path, "wb") as fh:
            fh.write(c.build())
    return 0


if __name__ == "__main__":
    sys.exit(main())
