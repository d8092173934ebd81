#!/usr/bin/env python3
"""Write a binary "<gencat>" message catalog from a text list.

  mkcat.py [-o OUT.cat] [LIST ...]

Each line of a list (standard input when none is named) is
  SET NUMBER TEXT
with SET and NUMBER decimal and TEXT the rest of the line after one blank.
In TEXT, \\n, \\t, \\r, \\\\ and \\ooo (octal) are escapes. Empty lines and
lines starting with '#' are skipped. A message given twice keeps the last text.

Layout (little-endian 32-bit words):
  "<gencat>\\0", the NUL-terminated texts, one message table per set in set
  order (entries {number, text offset} ascending by number), the set index at
  offset X (entries {set, table offset} ascending by set), and the trailer
  {0, X}. A catalog holds at most 255 sets.
"""
import argparse, re, struct, sys

MAGIC = b"<gencat>\0"


def unescape(s, where):
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
            continue
        m = re.match(r"[0-7]{1,3}", s[i + 1:i + 4])
        if m:
            v = int(m.group(0), 8)
            if v == 0 or v > 255:
                sys.exit(f"mkcat: {where}: bad octal escape")
            out.append(v)
            i += 1 + len(m.group(0))
            continue
        n = s[i + 1:i + 2]
        esc = {"n": b"\n", "t": b"\t", "r": b"\r", "\\": b"\\"}
        if n not in esc:
            sys.exit(f"mkcat: {where}: bad escape \\{n}")
        out += esc[n]
        i += 2
    return bytes(out)


def read_list(f, name, sets):
    for no, line in enumerate(f, 1):
        line = line.rstrip("\r\n")
        if not line or line.startswith("#"):
            continue
        where = f"{name}:{no}"
        m = re.match(r"(\d+)\s+(\d+)(?: (.*))?$", line)
        if not m:
            sys.exit(f"mkcat: {where}: expected SET NUMBER TEXT")
        s, n = int(m.group(1)), int(m.group(2))
        if s > 0x7fffffff or n > 0x7fffffff:
            sys.exit(f"mkcat: {where}: number too large")
        sets.setdefault(s, {})[n] = unescape(m.group(3) or "", where)


def build(sets):
    if len(sets) > 255:
        sys.exit("mkcat: more than 255 sets")
    out = bytearray(MAGIC)
    textoff = {}
    for s in sorted(sets):
        for n in sorted(sets[s]):
            textoff[(s, n)] = len(out)
            out += sets[s][n] + b"\0"
    tables = {}
    for s in sorted(sets):
        tables[s] = len(out)
        for n in sorted(sets[s]):
            out += struct.pack("<ii", n, textoff[(s, n)])
    x = len(out)
    for s in sorted(sets):
        out += struct.pack("<ii", s, tables[s])
    out += struct.pack("<ii", 0, x)
    return bytes(out)


def main():
    ap = argparse.ArgumentParser(description="Write a <gencat> message catalog.")
    ap.add_argument("-o", dest="out", help="output file (default: standard output)")
    ap.add_argument("lists", nargs="*")
    a = ap.parse_args()
    sets = {}
    if a.lists:
        for name in a.lists:
            with open(name, encoding="latin-1") as f:
                read_list(f, name, sets)
    else:
        read_list(sys.stdin, "-", sets)
    data = build(sets)
    if a.out:
        with open(a.out, "wb") as f:
            f.write(data)
    else:
        sys.stdout.buffer.write(data)


if __name__ == "__main__":
    main()
