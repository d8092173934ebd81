#!/usr/bin/env python3
"""rplc's output against GNU sed -E 's/PATTERN/CHANGE/g' over one text, for
patterns whose meaning both share. (An empty match right after a match is
replaced by rplc and skipped by sed, so a pattern that can match empty is
used only where no match precedes one.) Exits 77 (skipped) without sed.

  sed.py RPLC.EXE SCRATCHDIR
"""
import os, shutil, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "textio", "tests"))
from checks import WINERUN, failures, report

TEXT = """the quick brown fox jumps over the lazy dog
THE QUICK BROWN FOX 1234 5678
  leading blanks and trailing blanks  
a=1, b=22, c=333
path/to/some/file.txt and another/one.c

x
aaa bbb aaa
(parentheses) [brackets] {braces}
tab\tseparated\tfields
""" + "long " * 700 + "\n"

PAIRS = [
    ("fox", "cat"), ("o", "0"), ("[0-9]+", "<&>"), ("([a-z]+) ([a-z]+)", r"\2 \1"),
    ("^", ">"), ("$", "<"), ("^ +| +$", ""), ("[[:upper:]]+", "up"), ("[^a-z ]", "_"),
    ("(a|b)+", "X"), ("%*", "-"), ("([a-z])\\1", "<\\1\\1>"), ("b{2,}", "B"),
    ("[.]", ","), ("\\(([a-z]+)\\)", "[\\1]"), ("t[a-z]*", "T&T"), ("(^| )the( |$)", "\\1THE\\2"),
    ("[[:digit:]]{3}", "###"), ("[[:space:]]+", " "), ("\t", " | "), ("(.)(.)", "\\2\\1"),
    ("long long", "L"), ("/[^/]*$", "/END"), ("[aeiou]", ""), ("e|o", "&&"),
]


def main():
    prog, scratch = sys.argv[1], sys.argv[2]
    sed = shutil.which("sed")
    if not sed:
        print("sed is not installed: skipped")
        return 77
    os.makedirs(scratch, exist_ok=True)
    inp = os.path.join(scratch, "sed-input.txt")
    with open(inp, "w") as f:
        f.write(TEXT)

    def one(pair):
        pat, rep = pair
        want = subprocess.run([sed, "-E", "s/%s/%s/g" % (pat.replace("/", "\\/"), rep.replace("/", "\\/"))],
                              stdin=open(inp, "rb"), capture_output=True).stdout
        r = subprocess.run([WINERUN, prog, pat, rep], stdin=open(inp, "rb"), capture_output=True)
        got = r.stdout.replace(b"\r\n", b"\n")
        if got != want:
            return "%r -> %r:\n  rplc %r\n  sed  %r" % (pat, rep, got[:300], want[:300])
        return None

    return report(failures(one, PAIRS), len(PAIRS), "patterns")


if __name__ == "__main__":
    sys.exit(main())
