#!/usr/bin/env python3
"""Makes the benchmark tree: FILES files in 100 directories, 0-16 KB each,
text or binary (fixed seed), with even modification times.
  gentree.py DIR [FILES]"""
import os
import random
import sys

top, nfiles = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10000
rnd = random.Random(7103)
words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9))) for _ in range(2000)]
for i in range(nfiles):
    d = os.path.join(top, "d%02d" % (i % 100))
    os.makedirs(d, exist_ok=True)
    size = rnd.randint(0, 16384)
    if rnd.random() < 0.6:
        data = b" ".join(rnd.choice(words) for _ in range(size // 5 + 1))[:size]
    else:
        data = rnd.randbytes(size)
    p = os.path.join(d, "f%05d.%s" % (i, "txt" if rnd.random() < 0.5 else "bin"))
    with open(p, "wb") as f:
        f.write(data)
    os.utime(p, (1_000_000_000, 1_000_000_000))
