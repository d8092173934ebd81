#!/usr/bin/env python3
"""A text file for the editor benchmarks: LINES lines of printable text of
10 to 400 characters (fixed seed), about MEGABYTES in all, the last line
holding the word ZZLASTLINEMARK.
  genfile.py OUT LINES MEGABYTES"""
import random
import sys

out, lines, mb = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
random.seed(7)
avg = int(mb * 1024 * 1024 / lines) - 1
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
         "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "sigma", "tau"]
with open(out, "w") as f:
    for i in range(lines - 1):
        n = max(10, min(400, int(random.gauss(avg, avg / 3))))
        s = []
        k = 0
        while k < n:
            w = random.choice(words)
            s.append(w)
            k += len(w) + 1
        f.write(" ".join(s)[:n] + "\n")
    f.write("the last line ZZLASTLINEMARK here\n")
