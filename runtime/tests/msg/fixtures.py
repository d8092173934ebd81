#!/usr/bin/env python3
"""Writes the damaged and unusual catalogs of the catalog tests into DIR, and
the LC_MESSAGES file of the de_DE locale (yes: ^[jJ], no: ^[nN])."""
import os, struct, sys

sys.path.insert(0, sys.argv[1])
import mkcat

d = sys.argv[2]
good = mkcat.build({1: {1: b"one"}})


def put(name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


put("nomagic.cat", b"<gencat?" + good[8:])
put("nonul.cat", b"<gencat>x" + good[9:])
put("short.cat", b"<gencat>\0")
put("xpast.cat", b"<gencat>\0" + struct.pack("<ii", 0, 5000))
put("xinside.cat", b"<gencat>\0" + struct.pack("<ii", 0, 3))
put("empty.cat", b"<gencat>\0" + struct.pack("<ii", 0, 9))
# 256 sets: more than a catalog may hold.
many = b"<gencat>\0" + b"".join(struct.pack("<ii", s, 9) for s in range(1, 257))
put("toomany.cat", many + struct.pack("<ii", 0, 9))
# 255 sets of one message each: the most there may be.
put("maxsets.cat", mkcat.build({s: {s: b"s%d" % s} for s in range(1, 256)}))
# Message 1 1's text lies past the end of the file.
table = struct.pack("<ii", 1, 100000) + struct.pack("<ii", 2, 9)
body = b"<gencat>\0" + b"ok\0" + table
x = len(body)
put("badtext.cat", body + struct.pack("<ii", 1, 12) + struct.pack("<ii", 0, x))
# Negative offsets, which lseek must not take for its -1: set 1's table at -1
# (the entry there would be read from wherever the file stood), and message
# 1 1's text at -1.
put("negtable.cat", b"<gencat>\0" + struct.pack("<ii", 1, -1) + struct.pack("<ii", 0, 9))
put("negtext.cat", b"<gencat>\0" + struct.pack("<ii", 1, -1) + struct.pack("<ii", 1, 9) +
    struct.pack("<ii", 0, 17))

# LC_MESSAGES: the file header (name, 257), one section header, the record
# of two pool offsets and the pool.
pool = b"^[jJ]\0^[nN]\0"
head = b"LC_MESSAGES".ljust(20, b"\0") + struct.pack("<h", 257)
sec = struct.pack("<6i", 0, 8, 2, 0, len(pool), 22 + 24)
locdir = os.path.join(d, "root", "etc", "nls", "locale", "de_DE")
os.makedirs(locdir, exist_ok=True)
put(os.path.join(locdir, "LC_MESSAGES"), head + sec + struct.pack("<2i", 0, 6) + pool)
