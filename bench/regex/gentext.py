#!/usr/bin/env python3
"""Writes a deterministic text of about SIZE bytes (default 10 MB) of
English-like lines: gentext.py OUT [SIZE]."""
import random, sys

words = ("the of and to in is was for that with as on by at from this be are "
         "or which an had not but have were has one all their there been "
         "running going thinking being making cat dog bird horse zebra "
         "string matching regular expression pattern line text word sample "
         "quick brown fox jumps over lazy morning evening nothing something").split()
out, size = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10 << 20
rnd = random.Random(1994)
total = 0
with open(out, "w", newline="\n") as f:
    while total < size:
        n = rnd.randint(2, 14)
        line = " ".join(rnd.choice(words) for _ in range(n))
        if rnd.random() < 0.1:
            line = "The " + line
        if rnd.random() < 0.02:
            line = line.upper()
        f.write(line + "\n")
        total += len(line) + 1
