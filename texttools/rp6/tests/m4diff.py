#!/usr/bin/env python3
"""Differential test: each snippet of the corpus through GNU m4 in
traditional mode (natively) and through rp6 (under Wine); standard output
and the exit status must agree. The corpus holds only what both specify
alike. Exits 77 (skipped) when m4 is not installed.

  m4diff.py RP6.EXE CORPUS
"""
import os, shutil, subprocess, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import rp6
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "textio", "tests"))
from checks import failures, report


def main():
    prog, corpus = sys.argv[1], sys.argv[2]
    m4 = shutil.which("m4")
    if not m4:
        print("m4 is not installed: skipped")
        return 77
    text = open(corpus, encoding="latin-1").read()
    snippets = [s for s in text.split("\n%%\n") if s.strip() and not s.startswith("#!")]

    def one(s):
        data = s.encode("latin-1")
        a = subprocess.run([m4, "-G"], input=data, capture_output=True, timeout=60)
        st, out, err = rp6(prog, stdin=data)
        if a.stdout != out or (a.returncode != 0) != (st != 0):
            return "snippet:\n%s\n  m4:  %d %r\n  rp6: %d %r %r" % (s, a.returncode, a.stdout, st, out, err)
        return None

    return report(failures(one, snippets), len(snippets), "snippets")


if __name__ == "__main__":
    sys.exit(main())
