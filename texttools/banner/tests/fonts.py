#!/usr/bin/env python3
"""banner with fonts made here: valid HALO fonts of other sizes, and one
font for each header field that breaks the format, short data and the
bounds of the glyph area; a long line of standard input; a full output.

  fonts.py BANNER.EXE SCRATCHDIR
"""
import os, struct, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "textio", "tests"))
from checks import WINERUN, failures as side_by_side, report


def halo(bpg=3, width=4, height=3, glyphs=None, magic=b"AH", b6=1, b7=1, highest=127,
         size=None, b14=1, data_len=None):
    data = bytearray(128 * bpg)
    for code, rows in (glyphs or {}).items():
        data[code * bpg:code * bpg + len(rows)] = bytes(rows)
    if data_len is not None:
        data = data[:data_len]
    if size is None:
        size = 10 + 128 * bpg
    h1 = magic + b"\0\0" + struct.pack("<H", size & 0xFFFF) + bytes([b6, b7]) + b"\0\0"
    h2 = struct.pack("<HHHHH", highest, bpg, b14, width, height)
    return h1 + h2 + bytes(data)


def run(prog, args, cwd, stdin=b"", stdout=subprocess.PIPE):
    r = subprocess.run([WINERUN, prog] + args, cwd=cwd, input=stdin, stdout=stdout,
                       stderr=subprocess.PIPE, timeout=60)
    return r.returncode, (r.stdout or b"").replace(b"\r\n", b"\n"), r.stderr.replace(b"\r\n", b"\n")


def main():
    prog, scratch = sys.argv[1], sys.argv[2]
    d = os.path.join(scratch, "fonts")
    os.makedirs(d, exist_ok=True)
    failures = []

    def check(name, got, want):
        if got != want:
            failures.append("%s:\n  got  %r\n  want %r" % (name, got, want))

    small = {ord("a"): [0xF0, 0x90, 0xF0], ord("b"): [0x80, 0xF0, 0x90]}
    fonts = {
        "small.fnt": halo(glyphs=small),
        "tall.fnt": halo(bpg=8, width=2, height=8, glyphs={ord("x"): [0xC0, 0x40] * 4}),
        "short-rows.fnt": halo(bpg=4, width=3, height=2, glyphs={ord("a"): [0xE0, 0xA0, 0xFF, 0xFF]}),
    }
    bad = {
        "magic.fnt": halo(magic=b"AX"),
        "byte6.fnt": halo(b6=0),
        "byte7.fnt": halo(b7=2),
        "highest.fnt": halo(highest=126),
        "size.fnt": halo(size=10 + 128 * 3 + 1),
        "byte14.fnt": halo(b14=0),
        "short-data.fnt": halo(data_len=100),
        "width0.fnt": halo(width=0),
        "width9.fnt": halo(bpg=8, width=9, height=8),
        "height0.fnt": halo(height=0),
        "height-over-bpg.fnt": halo(bpg=2, height=3),
        "bpg0.fnt": halo(bpg=0, size=10, width=1, height=1),
        "bpg9.fnt": halo(bpg=9, width=8, height=8),
        "short-header.fnt": halo()[:15],
        "size-under-10.fnt": halo(size=4),
        "empty.fnt": b"",
    }
    for name, data in list(fonts.items()) + list(bad.items()):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)

    st, out, err = run(prog, ["-f", "small.fnt", "ab", "a"], d)
    check("small font", (st, out, err), (0, b"XXXX X   \nX  X XXXX\nXXXX X  X\n\nXXXX\nX  X\nXXXX\n\n", b""))
    st, out, err = run(prog, ["-f", "tall.fnt", "-c", "o", "xx"], d)
    check("tall narrow font", (st, out), (0, b"oo oo\n o  o\n" * 4 + b"\n"))
    st, out, err = run(prog, ["-f", "short-rows.fnt", "a"], d)
    check("height below the bytes per glyph", (st, out), (0, b"XXX\nX X\n\n"))
    st, out, err = run(prog, ["-f", "small.fnt", "-w", "10", "abab"], d)
    check("width by a loaded font's glyph width", (st, out),
          (0, b"XXXX X   \nX  X XXXX\nXXXX X  X\n\n"))
    st, out, err = run(prog, ["-w", "10", "-f", "small.fnt", "abab"], d)
    check("width computed after all options", (st, out),
          (0, b"XXXX X   \nX  X XXXX\nXXXX X  X\n\n"))
    def bad_font(name):
        got = run(prog, ["-f", name, "a"], d)
        want = (1, b"", b'banner: bad HALO font file format in "%s"\n' % name.encode())
        return None if got == want else "%s:\n  got  %r\n  want %r" % (name, got, want)
    failures += side_by_side(bad_font, list(bad))

    # A line of 3000 bytes: banners of 2047 and of 953 characters.
    st, out, err = run(prog, ["-f", "small.fnt"], d, stdin=b"a" * 3000 + b"\n")
    rows = out.split(b"\n")
    want = [b" ".join([b"XXXX"] * 2047), b" ".join([b"X  X"] * 2047), b" ".join([b"XXXX"] * 2047), b"",
            b" ".join([b"XXXX"] * 953), b" ".join([b"X  X"] * 953), b" ".join([b"XXXX"] * 953), b"", b""]
    check("long line in parts", (st, rows == want), (0, True))

    with open("/dev/full", "wb") as full:
        st, out, err = run(prog, ["A"], d, stdout=full)
    check("full output", (st, b"write error on standard output" in err), (1, True))

    return report(failures, 7 + len(bad), "checks")


if __name__ == "__main__":
    sys.exit(main())
