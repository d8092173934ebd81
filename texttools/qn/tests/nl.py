#!/usr/bin/env python3
"""qn against GNU nl where every line is numbered (-ba), over option
variants; and standard output on a full device. Exits 77 (skipped) when nl
is not installed, after the checks that need no nl.

  nl.py QN.EXE SCRATCHDIR
"""
import os, shutil, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "textio", "tests"))
from checks import WINERUN, failures, report

TEXT = "".join("line %d of the text\n" % i if i % 7 else "\n" for i in range(1, 300)) + \
    "x" * 3000 + "\n" + "\ttabbed\n" + "last\n"

VARIANTS = [
    ["-ba"], ["-ba", "-w3", "-nrz"], ["-ba", "-nln", "-s:"], ["-ba", "-v5", "-i3"],
    ["-ba", "-s", "", "-w1"], ["-ba", "-nrn", "-w10", "-s", " | "], ["-ba", "-v0"],
]


def main():
    prog, scratch = sys.argv[1], sys.argv[2]
    os.makedirs(scratch, exist_ok=True)
    inp = os.path.join(scratch, "nl-input.txt")
    with open(inp, "w") as f:
        f.write(TEXT)
    bad = []
    with open(os.path.join(scratch, "nl-input.txt"), "rb") as i, open("/dev/full", "wb") as o:
        r = subprocess.run([WINERUN, prog, "-ba"], stdin=i, stdout=o, stderr=subprocess.PIPE)
    if r.returncode != 1 or b"qn: write error on standard output" not in r.stderr:
        bad.append("full device: status %d, stderr %r" % (r.returncode, r.stderr))
    nl = shutil.which("nl")
    if nl:
        def one(args):
            want = subprocess.run([nl] + args, stdin=open(inp, "rb"), capture_output=True).stdout
            got = subprocess.run([WINERUN, prog] + args, stdin=open(inp, "rb"), capture_output=True).stdout
            got = got.replace(b"\r\n", b"\n")
            return None if got == want else "%s:\n  qn %r\n  nl %r" % (args, got[:200], want[:200])
        bad += failures(one, VARIANTS)
    status = report(bad, len(VARIANTS) + 1, "checks")
    return status if status or nl else 77


if __name__ == "__main__":
    sys.exit(main())
