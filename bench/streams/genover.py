#!/usr/bin/env python3
"""Writes SIZE bytes of formatter-like text to PATH: words, one in five
underlined by overstrikes (underscore, backspace, letter), and every tenth
line followed by a reverse line feed (VT) and text placed on the line
above. LF line ends, fixed seed.

  genover.py PATH SIZE
"""
import random, sys

path, size = sys.argv[1], int(sys.argv[2])
r = random.Random(5)
words = "the quick brown fox jumps over lazy dog alpha beta gamma delta".split()
parts, n, i = [], 0, 0
while n < size:
    line = []
    for w in r.sample(words, 6):
        if r.random() < 0.2:
            w = "".join("_\b" + c for c in w)
        line.append(w)
    s = " ".join(line)
    if i % 10 == 9:
        s += "\n\x0b" + " " * r.randrange(60) + "up"
    s += "\n"
    parts.append(s)
    n += len(s)
    i += 1
with open(path, "w") as f:
    f.write("".join(parts))
