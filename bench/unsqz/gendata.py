#!/usr/bin/env python3
"""Writes SIZE bytes of mixed data (fixed seed): runs of text lines from a
vocabulary, stretches of random bytes, and repeated binary records.
  gendata.py FILE SIZE"""
import random
import sys

path, size = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7108)
words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 10)))
         for _ in range(5000)]
out = bytearray()
while len(out) < size:
    kind = rnd.random()
    if kind < 0.6:
        lines = [b" ".join(rnd.choice(words) for _ in range(rnd.randint(3, 14))) for _ in range(400)]
        out += b"\n".join(lines) + b"\n"
    elif kind < 0.8:
        out += rnd.randbytes(rnd.randint(1000, 60000))
    else:
        rec = rnd.randbytes(rnd.randint(16, 64))
        out += b"".join(rec[:8] + i.to_bytes(4, "little") + rec[8:] for i in range(rnd.randint(200, 2000)))
with open(path, "wb") as f:
    f.write(out[:size])
