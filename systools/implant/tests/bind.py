#!/usr/bin/env python3
"""implant over generated .bmp, .ico and .cur files and a .res that windres
makes from a small .rc: a decoder reads the blocks back and compares them
with the sources; ordinary lines must survive byte for byte; -u, both
warnings, and every error must leave the target as it was with no temporary
file behind. The last case puts the target on a second Wine drive letter, so
that the rename fails with error 17 and the copy takes over.

  bind.py BINDIR CXX
"""
import hashlib, os, re, shutil, struct, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import WINERUN as winerun, done, expect, problems, scratch

bindir, cxx = os.path.abspath(sys.argv[1]), sys.argv[2]
here = scratch("bind")
MARK = b"#[]zeb internal resource : "




def put(name, data):
    p = os.path.join(here, name)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "wb") as f:
        f.write(data)


def get(name):
    with open(os.path.join(here, name), "rb") as f:
        return f.read()


def run(*args, cwd=here):
    r = subprocess.run([winerun, os.path.join(bindir, "implant.exe")] + list(args),
                       capture_output=True, cwd=cwd, timeout=120)
    left = [n for n in os.listdir(cwd) if n.lower().startswith("impl")]
    if left:
        problems.append(f"implant {' '.join(args)}: temporary files left: {left}")
        for n in left:
            os.remove(os.path.join(cwd, n))
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


# ---------------------------------------------------------------- sources

def dib(w, h, bits):
    """A bitmap info header and pixels (for icons: colour and mask)."""
    colors = (1 << bits) if bits <= 8 else 0
    row = ((w * bits + 31) // 32) * 4
    pixels = bytes((i * 7 + 3) & 0xFF for i in range(row * h))
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(pixels), 0, 0, colors, 0) + \
        bytes(i & 0xFF for i in range(4 * colors)) + pixels


def bmp(w, h, bits):
    body = dib(w, h, bits)
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + 40 + 4 * (1 << bits)) + body


def icon_image(w, h, bits):
    return dib(w, h * 2, bits) + bytes(((w + 31) // 32) * 4 * h)


def icofile(images, kind=1):
    out = struct.pack("<HHH", 0, kind, len(images))
    off = 6 + 16 * len(images)
    dirs, data = b"", b""
    for (w, h, img) in images:
        dirs += struct.pack("<BBBBHHII", w & 0xFF, h & 0xFF, 0, 0, 1, 4, len(img), off + len(data))
        data += img
    return out + dirs + data


def res_entries(data):
    """(type id or None, name text, payload) per entry, as implant reads them."""
    out, pos = [], 0
    while pos < len(data):
        dsize, hsize = struct.unpack_from("<II", data, pos)
        at = pos + 8
        fields = []
        for _ in range(2):
            if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
                fields.append(("num", struct.unpack_from("<H", data, at + 2)[0]))
                at += 4
            else:
                s = b""
                while struct.unpack_from("<H", data, at)[0]:
                    s += bytes([data[at]])
                    at += 2
                fields.append(("str", s.decode("latin-1")))
                at += 2
        start = (pos + hsize + 3) & ~3
        out.append((fields[0], fields[1], data[start:start + dsize]))
        pos = (start + dsize + 3) & ~3
    return out


TYPES = {1: "cursor", 2: "bitmap", 3: "icon", 4: "menu", 5: "dialog", 6: "string", 7: "fontdir",
         8: "font", 9: "accelerator", 10: "rcdata", 11: "messagetable", 12: "group_cursor",
         14: "group_icon", 16: "version", 17: "dlginclude", 19: "plugplay", 20: "vxd"}


def icon_suffix(img):
    w, h = struct.unpack_from("<ii", img, 4)
    bits = struct.unpack_from("<H", img, 14)[0]
    return f" : width {w} height {h // 2} colors {1 << bits}"


def expected_blocks(src):
    data = get(src)
    ext = src[-4:].lower()
    if ext == ".bmp":
        return [("bitmap", "\\0", "", data[14:])]
    if ext in (".ico", ".cur"):
        n = struct.unpack_from("<H", data, 4)[0]
        out = []
        for i in range(n):
            size, off = struct.unpack_from("<II", data, 6 + 16 * i + 8)
            img = data[off:off + size]
            t = "icon" if ext == ".ico" else "cursor"
            out.append((t, f"\\{i}", icon_suffix(img) if t == "icon" else "", img))
        return out
    out = []
    for (tk, tv), (nk, nv), payload in res_entries(data):
        if tk != "num" or tv not in TYPES:
            continue
        t = TYPES[tv]
        out.append((t, f"\\{nv}" if nk == "num" else nv, icon_suffix(payload) if t == "icon" else "", payload))
    return out


# ---------------------------------------------------------------- decoder

def decode(text):
    """(ordinary bytes, [(type, name, suffix, data, raw block bytes)])."""
    lines = text.split(b"\r\n")
    tail = lines.pop()
    ordinary, blocks, i = b"", [], 0
    while i < len(lines):
        l = lines[i]
        if not l.startswith(MARK):
            ordinary += l + b"\r\n"
            i += 1
            continue
        start = i
        parts = l[len(MARK):].decode("latin-1").split(" : ", 2)
        typ, name, suffix = parts[0], parts[1], (" : " + parts[2]) if len(parts) > 2 else ""
        begin = lines[i + 1].decode()
        assert begin.startswith("#[ ]begin : size "), begin
        size = int(begin.split()[-1])
        data = bytearray()
        i += 2
        while not re.fullmatch(rb"[^#]*#\[[ \t]*\]end", lines[i]):
            l = lines[i]
            assert l.startswith(b"#[  ]"), l
            n = l[5] - 32
            enc = l[6:]
            assert len(enc) == (n + 2) // 3 * 4, (n, len(enc))
            chunk = bytearray()
            for k in range(0, len(enc), 4):
                c = [x - 32 for x in enc[k:k + 4]]
                assert all(0 <= v < 64 for v in c)
                chunk += bytes([(c[0] << 2 | c[1] >> 4) & 255, (c[1] << 4 | c[2] >> 2) & 255, (c[2] << 6 | c[3]) & 255])
            data += chunk[:n]
            i += 1
        i += 1
        assert len(data) == size, (len(data), size)
        blocks.append((typ, name, suffix, bytes(data), b"\r\n".join(lines[start:i]) + b"\r\n"))
    return ordinary + tail, blocks


def check_blocks(what, target, want):
    try:
        ordinary, blocks = decode(get(target))
    except (AssertionError, IndexError, ValueError) as e:
        problems.append(f"{what}: cannot decode: {e!r}")
        return None, []
    short = lambda bl: [(t, n, x, len(d), hashlib.md5(d).hexdigest()[:8]) for t, n, x, d, *_ in bl]
    expect(f"{what}: blocks", short(blocks), short(want))
    return ordinary, blocks


# ------------------------------------------------------------------ cases

put("pic.bmp", bmp(5, 3, 8))
put("two.ico", icofile([(16, 16, icon_image(16, 16, 4)), (32, 32, icon_image(32, 32, 8))]))
put("one.cur", struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 8, 8, 0, 0, 1, 1, 100, 22) + bytes(range(100)))
rc = b'''1 RCDATA { "hello rcdata", 0x1234 }
MyData RCDATA { "named" }
46 RCDATA { "0123456789012345678901234567890123456789012345" }
STRINGTABLE { 1, "first string" }
2 MENU { MENUITEM "&Go", 100 }
7 BITMAP "pic.bmp"
9 ICON "two.ico"
'''
put("small.rc", rc)
windres = cxx.replace("g++", "windres")
subprocess.run([windres, "-O", "res", "-i", "small.rc", "-o", "small.res"], cwd=here, check=True)
sources = ["pic.bmp", "two.ico", "one.cur", "small.res"]
want_all = [b for s in sources for b in expected_blocks(s)]

text = (b"first line\r\n#[ ]end\r\nan ordinary line with a NUL \0 in it\r\n" + b"L" * 5000 + b"\r\n"
        + MARK[:20] + b" not a marker\r\nlast line without newline")
put("target.txt", text)
status, out, err = run("target.txt", *sources)
# windres numbers the icon images of small.rc 1 and 2, so icon \1 comes twice.
expect("bind: result", (status, out, err),
       (0, "", "implant: warning: resource type icon name \\1: occurs multiple times\r\n"))
ordinary, blocks = check_blocks("bind", "target.txt", want_all)
# The last line had no newline: one goes between it and the first block, so
# that the block stays one.
expect("bind: ordinary lines kept", ordinary, text + b"\r\n")

# A 46-byte resource: a line of 45 bytes ("M") and one of 1 byte ("!").
raw46 = [b[4] for b in blocks if b[1] == "\\46"]
if raw46:
    dl = raw46[0].split(b"\r\n")[2:4]
    expect("46 bytes: line lengths", [l[5:6] for l in dl], [b"M", b"!"])
    expect("46 bytes: groups", [len(l) - 6 for l in dl], [60, 4])

# Binding again into a target with ordinary lines that end properly.
put("t2.txt", b"alpha\r\nbeta\r\n")
run("t2.txt", *sources)
base = get("t2.txt")
status, out, err = run("t2.txt", "two.ico")
expect("rebind: status", status, 0)
expect("rebind: warnings", err,
       "implant: t2.txt: warning: resource type icon name \\0: has been replaced\r\n"
       "implant: t2.txt: warning: resource type icon name \\1: has been replaced\r\n"
       "implant: t2.txt: warning: resource type icon name \\1: has been replaced\r\n")
ordinary, blocks = check_blocks("rebind", "t2.txt", expected_blocks("two.ico") + [
    b for s in ("pic.bmp", "one.cur", "small.res") for b in expected_blocks(s) if b[:2] != ("icon", "\\1")])
expect("rebind: ordinary lines", ordinary, b"alpha\r\nbeta\r\n")

put("t3.txt", b"x\r\n")
status, out, err = run("t3.txt", "two.ico", "two.ico")
expect("twice: status", status, 0)
expect("twice: warnings", err,
       "implant: warning: resource type icon name \\0: occurs multiple times\r\n"
       "implant: warning: resource type icon name \\1: occurs multiple times\r\n")
check_blocks("twice", "t3.txt", expected_blocks("two.ico") * 2)

put("t4.txt", base)
status, out, err = run("-u", "t4.txt")
expect("unbind all", (status, err, get("t4.txt")), (0, "", b"alpha\r\nbeta\r\n"))
put("t4.txt", base)
status, out, err = run("-u", "t4.txt", "one.cur")
expect("unbind with a source: status", (status, err), (0, ""))
check_blocks("unbind with a source", "t4.txt", expected_blocks("one.cur"))

# A new target, and a line of megabytes kept whole.
status, out, err = run("new.txt", "pic.bmp")
expect("new target", status, 0)
check_blocks("new target", "new.txt", expected_blocks("pic.bmp"))
big = b"head\r\n" + b"0123456789" * 300000 + b"\r\n" + MARK + b"rcdata : \\5\r\n#[ ]begin : size 0\r\n#[ ]end\r\ntail\r\n"
put("big.txt", big)
status, out, err = run("big.txt", "one.cur")
expect("long line: status", (status, err), (0, ""))
ordinary, blocks = check_blocks("long line", "big.txt", expected_blocks("one.cur") + [("rcdata", "\\5", "", b"")])
expect("long line kept", ordinary == b"head\r\n" + b"0123456789" * 300000 + b"\r\ntail\r\n", True)

# Errors: the target stays as it was and no temporary file is left.
usage = ("Usage: implant target_file source_file [source_file ...]\r\n\tor\r\n"
         "Usage: implant -u target_file [source_file ...]\r\n")
put("t5.txt", base)
for args, st, msg in [
        ((), 2, usage), (("t5.txt",), 2, usage), (("-u",), 2, usage),
        (("t5.txt", "x.txt"), 2, 'implant: usage: "x.txt": not a .bmp/.cur/.ico/.res file\r\n'),
        (("t5.txt", "t5.txt", "-u"), 2, 'implant: usage: "t5.txt": not a .bmp/.cur/.ico/.res file\r\n'),
        (("t5.res", "pic.bmp", "T5.RES"), 2, 'implant: source "T5.RES" and target "t5.res" are identical\r\n'),
        (("t5.txt", "missing.ico"), 1, "implant: missing.ico: File not found.\r\n")]:
    status, out, err = run(*args)
    expect(f"implant {' '.join(args)}", (status, out, err), (st, "", msg))
    expect(f"implant {' '.join(args)}: target", get("t5.txt"), base)

good_ico = get("two.ico")
bad = {
    "nobm.bmp": (b"XX" + get("pic.bmp")[2:], "not a valid .bmp file"),
    "header.bmp": (get("pic.bmp")[:14], "not a valid .bmp file"),
    "reserved.ico": (b"\1\0" + good_ico[2:], "not a valid .ico file"),
    "kind.ico": (good_ico[:2] + b"\2\0" + good_ico[4:], "not a valid .ico file"),
    "kind.cur": (good_ico, "not a valid .cur file"),
    "none.ico": (good_ico[:4] + b"\0\0", "not a valid .ico file"),
    "count.ico": (good_ico[:4] + b"\xff\xff" + good_ico[6:], "not a valid .ico file"),
    "past.ico": (good_ico[:-10], "not a valid .ico file"),
    "tiny.ico": (icofile([(1, 1, b"\x28\0\0\0\1\0\0\0")]), "not a valid .ico file"),
    "empty.cur": (struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 8, 8, 0, 0, 1, 1, 0, 22), "not a valid .cur file"),
    "bits0.ico": (icofile([(16, 16, icon_image(16, 16, 4)[:14] + b"\0\0" + icon_image(16, 16, 4)[16:])]), "icon with BitCount < 1"),
    "bits24.ico": (icofile([(4, 4, icon_image(4, 4, 24))]), "icon with BitCount > 8"),
    "zero.res": (struct.pack("<II", 0, 0) * 8, "not a valid .res file"),
    "short.res": (get("small.res")[:-3], "not a valid .res file"),
    "endless.res": (struct.pack("<II", 0, 64) + b"\x41\0" * 28, "not a valid .res file"),
    "empty.res": (b"", "not a valid .res file"),
    "tail.res": (get("small.res") + b"\0\0\0\0\x20", "not a valid .res file"),
    "noname.res": (get("small.res")[:32] + struct.pack("<II", 4, 32) + struct.pack("<HH", 0xFFFF, 10) + b"\0\0" + bytes(18) + b"abcd",
                   "not a valid .res file"),
}
for n, (d, msg) in bad.items():
    put(n, d)
    status, out, err = run("t5.txt", "pic.bmp", n)
    expect(f"{n}: result", (status, out, err), (1, "", f"implant: {n}: {msg}\r\n"))
    expect(f"{n}: target", get("t5.txt"), base)

plain = b"alpha\r\nbeta\r\n"
for n, (t, msg) in {
        "syntax.txt": (plain + MARK + b"icon\r\n#[ ]begin : size 0\r\n#[ ]end\r\n",
                       "implant: syntax.txt: syntax error: #[]zeb internal resource : icon\r\n"),
        "open.txt": (plain + MARK + b"icon : \\7\r\n#[ ]begin : size 0\r\n#[  ]!    \r\n",
                     "implant: open.txt: file ended before resource ended\r\n"),
        "endnoeol.txt": (plain + MARK + b"icon : \\7\r\n#[ ]begin : size 0\r\n#[ ]end",
                         "implant: endnoeol.txt: file ended before resource ended\r\n")}.items():
    put(n, t)
    status, out, err = run(n, "pic.bmp")
    expect(f"{n}: result", (status, out, err), (1, "", msg))
    expect(f"{n}: target", get(n), t)
# With -u the old blocks are not read, so the marker without a name goes.
status, out, err = run("-u", "syntax.txt")
expect("-u drops a bad marker", (status, err, get("syntax.txt")), (0, "", plain))

# End lines with blanks and tabs between the brackets.
put("ends.txt", b"a\r\n" + MARK + b"rcdata : \\1\r\n#[ ]begin : size 0\r\n#[ \t ]end\r\nb\r\n")
status, out, err = run("ends.txt", "pic.bmp")
expect("end line with tabs", status, 0)
ordinary, blocks = check_blocks("end line with tabs", "ends.txt", expected_blocks("pic.bmp") + [("rcdata", "\\1", "", b"")])
expect("end line with tabs: ordinary", ordinary, b"a\r\nb\r\n")

# The target on another drive letter: rename gives error 17 and the file is
# copied over the target instead.
prefix = os.path.join(os.environ.get("ZEB_BUILD", os.path.join(bindir, "..")), "wineprefix")
ydir = os.path.join(here, "ydrive")
os.makedirs(ydir)
link = os.path.join(prefix, "dosdevices", "y:")
if os.path.islink(link):
    os.remove(link)
os.symlink(ydir, link)
put("ydrive/far.txt", b"far\r\n")
status, out, err = run("y:\\far.txt", "one.cur")
expect("other drive: status", (status, err), (0, ""))
ordinary, blocks = check_blocks("other drive", "ydrive/far.txt", expected_blocks("one.cur"))
expect("other drive: ordinary", ordinary, b"far\r\n")
expect("other drive: nothing left there", sorted(os.listdir(ydir)), ["far.txt"])

done("implant", lambda: shutil.rmtree(here, ignore_errors=True))
