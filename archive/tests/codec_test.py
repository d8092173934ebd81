"""Tests of the stream codecs through codecdrv.

  codec_test.py widths     compressor output at every width, checked by an
                           independent decoder; expanded again by codecdrv
  codec_test.py edges      fixed outputs, ratios and refused LZW streams
  codec_test.py peers      interchange with ncompress and gzip (skips without)
  codec_test.py inflate    gzip fixtures: block kinds, flags, errors, members
  codec_test.py split      streams delivered in every pair of short counts
"""
import gzip
import random
import struct
import subprocess
import sys
import zlib

import archtest as T

DRV = T.exe("codecdrv")


def compress(data, bits):
    code, out, err = T.run(DRV, "-b", str(bits), stdin=data)
    T.check_eq(code, 0, "compress -b %d status" % bits)
    ratio = int(err.decode().split()[-1])
    return out, ratio


def expand(data, *args):
    code, out, err = T.run(DRV, "-d", *args, stdin=data)
    return code, out, err.decode("latin-1").replace("\r\n", "\n")


# ---------------------------------------------------------------------------
# An LZW decoder of the tests' own, written from the stream format: codes in
# groups of `width` bytes, the rest of a group abandoned at a clear or a width
# change. It also checks what only the compressor's rules make true: block
# mode, no code of 0xF000 or above, a clear exactly when the table is full,
# zero bits wherever a group is abandoned.

def lzw_check_decode(z, what, strict=True):
    """Decodes z; strict: also checks the rules of our own compressor."""
    assert z[:2] == b"\x1f\x9d", what
    maxbits = z[2] & 0x1F
    T.check(z[2] & 0x80, what + ": block mode")
    big = 10 if maxbits == 9 else maxbits
    limit = (0xF000 if maxbits == 16 else 1 << maxbits) if strict else 1 << big
    table = [bytes([i]) for i in range(256)] + [b""]
    out = bytearray()
    pos, width, free, prev = 3, 9, 257, None
    while pos < len(z):
        grp = z[pos:pos + width]
        pos += len(grp)
        val = int.from_bytes(grp, "little")
        nbits, off = len(grp) * 8, 0
        gw = width
        while off + gw <= nbits:
            code = (val >> off) & ((1 << gw) - 1)
            off += gw
            if strict and (code >= 0xF000 or code >= limit):
                T.check(False, "%s: code %d beyond the limit" % (what, code))
                return None
            if prev is None:
                if not T.check(code < 256, what + ": first code is a byte"):
                    return None
                out += table[code]
                prev = code
                continue
            if code == 256:
                if strict and not T.check(free == limit, "%s: clear at %d entries, not when full" % (what, free)):
                    return None
                rest = val >> off
                T.check(rest == 0 or pos >= len(z), what + ": zero bits after a clear")
                del table[257:]
                free, width, prev = 257, 9, None
                break
            if strict and not T.check(free < limit, "%s: no clear after the table filled" % what):
                return None
            if code < len(table) and code != free:
                s = table[code]
            elif code == free:
                s = table[prev] + table[prev][:1]
            else:
                T.check(False, "%s: code %d beyond the next entry %d" % (what, code, free))
                return None
            out += s
            if free < (1 << big):
                entry = table[prev] + s[:1]
                if free < len(table):
                    table[free] = entry
                else:
                    table.append(entry)
                free += 1
            prev = code
            if free > (1 << width) - 1 and width < big:
                rest = val >> off
                T.check(rest == 0 or pos >= len(z), "%s: zero codes at a width change" % what)
                width += 1
                break
    return bytes(out)


def test_data():
    rnd = random.Random(25)
    words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
             for _ in range(3000)]
    text = b" ".join(rnd.choice(words) for _ in range(160000))[:1000000]
    binary = bytes(rnd.getrandbits(8) for _ in range(300000))
    runs = b"a" * 100000 + bytes(range(256)) * 200 + b"xy" * 50000 + b"\0" * 70000
    return {"text": text, "binary": binary, "runs": runs}


def t_widths():
    data = test_data()
    for name, d in data.items():
        for bits in range(9, 17):
            what = "%s at %d bits" % (name, bits)
            z, ratio = compress(d, bits)
            T.check_eq(z[:3], bytes([0x1F, 0x9D, 0x80 | bits]), what + ": header")
            diff = (len(d) - len(z)) * 10000
            T.check_eq(ratio, abs(diff) // len(d) * (1 if diff >= 0 else -1), what + ": ratio")
            got = lzw_check_decode(z, what)
            T.check(got == d, what + ": the independent decoder gives the input back")
            code, back, err = expand(z)
            T.check(code == 0 and back == d, what + ": codecdrv expands it (%s)" % err.strip())


def t_edges():
    z, ratio = compress(b"", 16)
    T.check_eq(z, b"\x1f\x9d\x90", "empty input")
    T.check_eq(ratio, -20000, "empty input's ratio")
    z, ratio = compress(b"abc", 16)
    T.check_eq(z, bytes.fromhex("1f9d9061c48c01"), "abc")
    T.check_eq(expand(z)[:2], (0, b"abc"), "abc expands")
    # Output the expander refuses, with its texts.
    cases = [
        ("17-bit header", b"\x1f\x9d\x91\x61\x00", 1, "compressed with 17 bits, can only handle 16 bits"),
        ("8-bit header", b"\x1f\x9d\x88\x61\x00", 1, "compressed with 8 bits, can only handle 16 bits"),
        ("not compressed", b"ABC", 2, "not in compressed format"),
        ("two bytes", b"\x1f\x9d", 2, "not in compressed format"),
        ("empty", b"", 2, "not in compressed format"),
        # 9-bit codes: 256 first (a clear before anything), then 258 > next free 257.
        ("first code 256", b"\x1f\x9d\x90" + (256).to_bytes(2, "little"), 1, "compressed file is corrupt"),
        ("first code 300", b"\x1f\x9d\x90" + (300).to_bytes(2, "little"), 1, "compressed file is corrupt"),
        ("code beyond next", b"\x1f\x9d\x90" + (97 | 258 << 9).to_bytes(3, "little"), 1,
         "compressed file is corrupt"),
        ("gzip method 7", b"\x1f\x8b\x07\x00" + b"\0" * 6, 1, "compression method not supported"),
        ("bad second magic byte", b"\x1f\x8c\x08", 1, "compression method not supported"),
    ]
    for name, data, want, text in cases:
        code, out, err = expand(data)
        T.check_eq((code, err), (want, "codecdrv: %s\n" % text), name)
    # A code equal to the next free one (KwKwK): "a", then 257 = "aa".
    z = b"\x1f\x9d\x90" + (97 | 257 << 9).to_bytes(3, "little")
    T.check_eq(expand(z)[:2], (0, b"aaa"), "code equal to the next free code")
    # Non-block mode: 256 is an ordinary code, the first free one.
    z = b"\x1f\x9d\x10" + (98 | 256 << 9).to_bytes(3, "little")
    T.check_eq(expand(z)[:2], (0, b"bbb"), "non-block mode")
    # A header of 9 is read as 10: the width grows past 9 when the table
    # passes 511 entries (our -b9 output is made that way).
    d = bytes(random.Random(9).getrandbits(8) for _ in range(5000))
    z, _ = compress(d, 9)
    T.check_eq(expand(z)[:2], (0, d), "a 9-bit stream")
    # Strings longer than the stack's first 2000 bytes, handed out in pieces.
    d = b"a" * 2500000
    z, _ = compress(d, 16)
    for n in ("1", "999", "65536"):
        T.check_eq(expand(z, "-n", n)[:2], (0, d), "strings of over 2000 bytes, read %s at a time" % n)
    # A full 16-bit table of 65536 entries without clears (the peers' way).
    d = bytes(random.Random(16).getrandbits(8) for _ in range(200000))
    z = lzw_encode_noclear(d, 16)
    T.check_eq(expand(z)[:2], (0, d), "a full table of 65536 codes")
    T.check_eq(lzw_check_decode_any(z), d, "the tests' encoder is sound")


def lzw_encode_noclear(d, bits):
    """A plain LZW encoder that fills the whole table (65536 codes at 16
    bits) and never clears, in the group layout."""
    table = {bytes([i]): i for i in range(256)}
    free, width = 257, 9
    out = bytearray(b"\x1f\x9d" + bytes([0x80 | bits]))
    group = []

    def emit(nbytes):
        v = sum(c << (k * width) for k, c in enumerate(group))
        out.extend(v.to_bytes(nbytes, "little"))
        group.clear()

    s = b""
    for ch in d:
        t = s + bytes([ch])
        if t in table:
            s = t
            continue
        group.append(table[s])
        if len(group) == 8:
            emit(width)
        if free < (1 << bits):
            table[t] = free
            free += 1
            if free - 1 > (1 << width) - 1:
                if group:
                    emit(width)
                width += 1
        s = bytes([ch])
    group.append(table[s])
    emit((len(group) * width + 7) // 8)
    return bytes(out)


def lzw_check_decode_any(z):
    """Decodes any block-mode stream without the compressor's own rules."""
    return lzw_check_decode(z, "stream", strict=False)


def t_peers():
    have_n = T.have("uncompress.real") and T.have("compress")
    have_g = T.have("gzip")
    if not (have_n or have_g):
        print("no ncompress and no gzip: skipped")
        return T.SKIP
    data = test_data()
    mixed = data["text"][:400000] + data["binary"][:200000] + data["runs"]
    for bits in range(9, 17):
        z, _ = compress(mixed, bits)
        if have_g:
            r = subprocess.run(["gzip", "-dc"], input=z, capture_output=True)
            T.check(r.returncode == 0 and r.stdout == mixed, "gzip -d expands our %d-bit output" % bits)
        if have_n:
            r = subprocess.run(["uncompress.real", "-c"], input=z, capture_output=True)
            T.check(r.returncode == 0 and r.stdout == mixed,
                    "ncompress expands our %d-bit output" % bits)
            if bits >= 10:
                n = subprocess.run(["compress", "-c", "-b%d" % bits], input=mixed, capture_output=True).stdout
                T.check_eq(expand(n)[:2], (0, mixed), "we expand ncompress -b%d" % bits)
    if have_g:
        for level in (1, 6, 9):
            g = subprocess.run(["gzip", "-c", "-%d" % level], input=mixed, capture_output=True).stdout
            T.check_eq(expand(g)[:2], (0, mixed), "we expand gzip -%d" % level)


# ---------------------------------------------------------------------------
# Deflate streams written bit by bit.

class Bits:
    def __init__(self):
        self.v, self.n = 0, 0

    def put(self, value, n):
        self.v |= (value & ((1 << n) - 1)) << self.n
        self.n += n

    def huff(self, code, n):
        # Huffman codes go most significant bit first.
        self.put(int(format(code, "0%db" % n)[::-1], 2), n)

    def align(self):
        self.n = (self.n + 7) // 8 * 8

    def bytes(self):
        return self.v.to_bytes((self.n + 7) // 8, "little")


def fixed_lit(b, sym):
    if sym < 144:
        b.huff(0x30 + sym, 8)
    elif sym < 256:
        b.huff(0x190 + sym - 144, 9)
    elif sym < 280:
        b.huff(sym - 256, 7)
    else:
        b.huff(0xC0 + sym - 280, 8)


LEN_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
            131, 163, 195, 227, 258]
LEN_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
             2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13]


def fixed_match(b, length, dist):
    i = max(k for k in range(29) if LEN_BASE[k] <= length)
    fixed_lit(b, 257 + i)
    b.put(length - LEN_BASE[i], LEN_EXTRA[i])
    j = max(k for k in range(30) if DIST_BASE[k] <= dist)
    b.huff(j, 5)
    b.put(dist - DIST_BASE[j], DIST_EXTRA[j])


def gz(deflate, data=None, flags=0, extra=b"", name=b"", comment=b"", crc=None, size=None, method=8):
    head = bytes([0x1F, 0x8B, method, flags]) + b"\0\0\0\0\0\x03"
    if flags & 4:
        head += struct.pack("<H", len(extra)) + extra
    if flags & 8:
        head += name + b"\0"
    if flags & 16:
        head += comment + b"\0"
    if data is not None:
        crc = zlib.crc32(data) if crc is None else crc
        size = len(data) if size is None else size
    return head + deflate + struct.pack("<II", crc & 0xFFFFFFFF, size & 0xFFFFFFFF)


def raw_deflate(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return c.compress(data) + c.flush()


def dynamic_header(b, clen_lens, lens, hlit, hdist, symbols):
    """A dynamic block header: code-length code lengths (dict symbol ->
    length), then the given code-length symbols (list of (sym, extra, nbits))."""
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]
    b.put(hlit - 257, 5)
    b.put(hdist - 1, 5)
    b.put(19 - 4, 4)
    for s in order:
        b.put(clen_lens.get(s, 0), 3)
    # canonical codes of the code-length code
    syms = sorted(clen_lens, key=lambda s: (clen_lens[s], s))
    codes, code, prev = {}, 0, 0
    for s in syms:
        code <<= clen_lens[s] - prev
        prev = clen_lens[s]
        codes[s] = code
        code += 1
    for s, extra, nbits in symbols:
        b.huff(codes[s], clen_lens[s])
        if nbits:
            b.put(extra, nbits)


def t_inflate():
    rnd = random.Random(26)
    text = b"".join(b"line %d of the fixture, with some words repeated\n" % i for i in range(4000))
    binary = bytes(rnd.getrandbits(8) for _ in range(100000))
    ok = []     # (name, gzip bytes, expected output)
    bad = []    # (name, gzip bytes, expected text)

    ok.append(("dynamic", gz(raw_deflate(text), text), text))
    ok.append(("fixed", gz(raw_deflate(text, 6, zlib.Z_FIXED), text), text))
    ok.append(("stored", gz(raw_deflate(binary, 0), binary), binary))
    ok.append(("level 9 binary", gz(raw_deflate(binary, 9), binary), binary))
    ok.append(("name and comment", gz(raw_deflate(text), text, flags=0x18, name=b"a.txt", comment=b"hi"), text))
    ok.append(("extra field", gz(raw_deflate(text), text, flags=0x04, extra=b"AB\x02\x00xy"), text))
    ok.append(("text flag", gz(raw_deflate(text), text, flags=0x01), text))
    b = Bits()
    b.put(1, 1); b.put(0, 2); b.align(); b.put(0, 16); b.put(0xFFFF, 16)
    ok.append(("empty final stored block", gz(b.bytes(), b""), b""))
    # A stored block of 65535 bytes and one of 40000, more than a window each.
    big = bytes(rnd.getrandbits(8) for _ in range(105535))
    b = Bits()
    b.put(0, 1); b.put(0, 2); b.align(); b.put(65535, 16); b.put(0, 16)
    s = b.bytes() + big[:65535]
    b = Bits()
    b.put(1, 1); b.put(0, 2); b.align(); b.put(40000, 16); b.put(40000 ^ 0xFFFF, 16)
    s += b.bytes() + big[65535:]
    ok.append(("stored blocks over 32 KB", gz(s, big), big))
    # Distance 32768: 32768 literals, then a match copying the first bytes.
    lits = bytes(rnd.getrandbits(7) for _ in range(32768))
    b = Bits()
    b.put(1, 1); b.put(1, 2)
    for c in lits:
        fixed_lit(b, c)
    fixed_match(b, 258, 32768)
    fixed_match(b, 3, 1)
    fixed_lit(b, 256)
    want = lits + lits[:258]
    want += want[-1:] * 3
    ok.append(("distance 32768", gz(b.bytes(), want), want))
    # Overlapping match at distance 1 and 2 across a window boundary.
    b = Bits()
    b.put(1, 1); b.put(1, 2)
    fixed_lit(b, ord("x")); fixed_lit(b, ord("y"))
    for _ in range(200):
        fixed_match(b, 258, 2)
    fixed_lit(b, 256)
    want = b"xy" * (1 + 258 * 100)
    ok.append(("overlapping matches across windows", gz(b.bytes(), want), want))
    # Several members, and trailing bytes that are no member.
    m1, m2 = gz(raw_deflate(b"first\n"), b"first\n"), gz(raw_deflate(text), text)
    ok.append(("two members", m1 + m2, b"first\n" + text))
    ok.append(("member and trailing zeros", m1 + b"\0" * 300, b"first\n"))
    ok.append(("member and trailing garbage", m1 + b"garbage", b"first\n"))
    ok.append(("9e magic", b"\x1f\x9e" + m1[2:], b"first\n"))
    # A dynamic block with one distance code of one bit (incomplete, allowed).
    ok.append(("one distance code", gz(raw_deflate(b"aaaaaaaaaaaaaaaaaaaaaaaaaaaab"), b"aaaaaaaaaaaaaaaaaaaaaaaaaaaab"),
               b"aaaaaaaaaaaaaaaaaaaaaaaaaaaab"))

    d = raw_deflate(text)
    bad.append(("header crc flag", gz(d, text, flags=0x02), "compression method not supported"))
    for f in (0x20, 0x40, 0x80):
        bad.append(("flag %#x" % f, gz(d, text, flags=f), "compression method not supported"))
    bad.append(("method 7", gz(d, text, method=7), "compression method not supported"))
    bad.append(("end inside the header", gz(d, text, flags=0x08, name=b"name")[:13], "unexpected end of file"))
    bad.append(("end inside the extra field", gz(d, text, flags=0x04, extra=b"xxxx")[:14],
                "unexpected end of file"))
    bad.append(("wrong crc", gz(d, text, crc=zlib.crc32(text) ^ 1), "compressed file is corrupt"))
    bad.append(("wrong length", gz(d, text, size=len(text) + 1), "compressed file is corrupt"))
    bad.append(("no trailer", gz(d, text)[:-8], "unexpected end of file"))
    bad.append(("half a trailer", gz(d, text)[:-3], "unexpected end of file"))
    b = Bits()
    b.put(1, 1); b.put(3, 2)
    bad.append(("block type 3", gz(b.bytes() + b"\0", b""), "compressed file is corrupt"))
    b = Bits()
    b.put(1, 1); b.put(0, 2); b.align(); b.put(5, 16); b.put(5, 16)
    bad.append(("stored length pair", gz(b.bytes() + b"abcde", b"abcde"), "compressed file is corrupt"))
    b = Bits()
    b.put(1, 1); b.put(1, 2); fixed_lit(b, ord("a")); fixed_match(b, 3, 2); fixed_lit(b, 256)
    bad.append(("distance beyond the output", gz(b.bytes(), b"aaaa"), "compressed file is corrupt"))
    for sym in (286, 287):
        b = Bits()
        b.put(1, 1); b.put(1, 2); fixed_lit(b, ord("a")); fixed_lit(b, sym); b.put(0, 16)
        bad.append(("length code %d" % sym, gz(b.bytes(), b"a"), "compressed file is corrupt"))
    for dc in (30, 31):
        b = Bits()
        b.put(1, 1); b.put(1, 2); fixed_lit(b, ord("a")); fixed_lit(b, 257); b.huff(dc, 5); b.put(0, 16)
        bad.append(("distance code %d" % dc, gz(b.bytes(), b"aaaa"), "compressed file is corrupt"))
    # Dynamic headers: repeat with no length before it, too many codes,
    # over-subscribed and incomplete literal codes.
    b = Bits()
    b.put(1, 1); b.put(2, 2)
    dynamic_header(b, {16: 1, 8: 1}, None, 257, 1, [(16, 0, 2)])
    bad.append(("repeat first", gz(b.bytes() + b"\0\0", b""), "compressed file is corrupt"))
    b = Bits()
    b.put(1, 1); b.put(2, 2); b.put(30, 5); b.put(0, 5); b.put(15, 4)
    bad.append(("287 literal codes", gz(b.bytes() + b"\0" * 20, b""), "compressed file is corrupt"))
    b = Bits()
    b.put(1, 1); b.put(2, 2)
    syms = [(1, 0, 0)] * 3 + [(18, 127, 7), (18, 115 - 11, 7), (1, 0, 0), (0, 0, 0)]
    dynamic_header(b, {0: 1, 1: 2, 18: 2}, None, 257, 1, syms)
    bad.append(("over-subscribed", gz(b.bytes() + b"\0\0", b""), "more codes than bits"))
    b = Bits()
    b.put(1, 1); b.put(2, 2)
    syms = [(1, 0, 0), (18, 127, 7), (18, 117 - 11, 7), (2, 0, 0), (0, 0, 0)]
    dynamic_header(b, {0: 2, 1: 2, 2: 2, 18: 2}, None, 257, 1, syms)
    bad.append(("incomplete", gz(b.bytes() + b"\0\0", b""), "incomplete huffman table"))

    for name, g, want in ok:
        code, out, err = expand(g)
        T.check(code == 0 and out == want, "%s expands (status %s, %d bytes of %d, %s)"
                % (name, code, len(out), len(want), err.strip()))
        if T.have("gzip") and "garbage" not in name and "zeros" not in name:
            r = subprocess.run(["gzip", "-dc"], input=g, capture_output=True)
            T.check(r.returncode == 0 and r.stdout == want, "gzip -d agrees on " + name)
    for name, g, text in bad:
        code, out, err = expand(g)
        T.check_eq((code, err), (1, "codecdrv: %s\n" % text), name)
        if T.have("gzip"):
            r = subprocess.run(["gzip", "-dc"], input=g, capture_output=True)
            T.check(r.returncode != 0, "gzip -d refuses " + name)
    # Truncation: the complete windows come out before the error.
    g = gz(raw_deflate(binary, 1), binary)
    for cut in (len(g) // 2, len(g) - 20):
        code, out, err = expand(g[:cut])
        T.check(code == 1 and err == "codecdrv: unexpected end of file\n" and len(out) % 32768 == 0
                and len(out) > 0 and binary.startswith(out),
                "truncated at %d: whole windows, then the error (%d bytes, %s)" % (cut, len(out), err.strip()))
    # Windows come out whole whatever the read size.
    code, out, err = expand(gz(raw_deflate(binary), binary), "-n", "100000")
    T.check(code == 0 and out == binary, "large reads")


def t_split():
    rnd = random.Random(27)
    d = b"".join(b"%d split %s\n" % (i, b"x" * (i % 13)) for i in range(300))
    d += bytes(rnd.getrandbits(8) for _ in range(1500))
    for what, stream in (("lzw", compress(d, 12)[0]), ("gzip", gz(raw_deflate(d), d)),
                         ("gzip stored", gz(raw_deflate(d, 0), d))):
        code, out, err = T.run(DRV, "-s", "17", stdin=stream)
        T.check(code == 0, "%s split delivery: %s %s" % (what, out.decode().strip(), err.decode().strip()))


if __name__ == "__main__":
    sys.exit(T.main({"widths": t_widths, "edges": t_edges, "peers": t_peers, "inflate": t_inflate,
                     "split": t_split}))
