#!/usr/bin/env python3
"""Writes SIZE bytes of text lines (words, numbers, punctuation; LF line
ends; fixed seed) to PATH.

  gentext.py PATH SIZE
"""
import random, sys

path, size = sys.argv[1], int(sys.argv[2])
r = random.Random(38)
words = ("the quick brown fox jumps over lazy dog alpha beta gamma delta file path "
         "index value count total line word text data input output error status").split()
out = []
n = 0
while n < size:
    k = r.randrange(0, 14)
    parts = []
    for _ in range(k):
        x = r.random()
        parts.append(str(r.randrange(100000)) if x < 0.15 else r.choice(words) + ("," if x > 0.93 else ""))
    line = " ".join(parts) + "\n"
    out.append(line)
    n += len(line)
text = "".join(out)[:size]
if not text.endswith("\n"):
    text = text[:-1] + "\n"
with open(path, "w") as f:
    f.write(text)
