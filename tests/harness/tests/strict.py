#!/usr/bin/env python3
"""The case runner refuses tables that cannot mean what they say: no cases,
a case name twice, a single key twice in a case, one file path twice."""
import os
import subprocess
import sys
import tempfile

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases.py")

BAD = [
    ("empty", "# only a comment\n", "no cases"),
    ("same name", "case a\nargs: x\ncase a\nargs: y\n", "case a again"),
    ("status twice", "case a\nstatus: 1\nstatus: 2\n", "status given twice"),
    ("stdout twice", "case a\nstdout:\n| x\nstdout:\n| y\n", "stdout given twice"),
    ("file twice", "case a\nfile f:\n| x\nfile f:\n| y\n", "file f given twice"),
    ("only nothing", "case a\n", "no case b"),
]
GOOD = "case a\nargs: x\nargs: y\nenv: A=1\nenv: B=2\nfile f:\n| x\nfile g:\n| y\n"

failed = 0
with tempfile.TemporaryDirectory() as d:
    for name, text, want in BAD:
        t = os.path.join(d, "t.cases")
        open(t, "w").write(text)
        extra = ["--only", "b"] if name == "only nothing" else []
        r = subprocess.run([sys.executable, RUNNER, "--program", "none.exe"] + extra + [t],
                           capture_output=True, text=True, cwd=d)
        if r.returncode == 0 or want not in r.stderr:
            print(f"FAIL {name}: status {r.returncode}, stderr {r.stderr!r}")
            failed += 1
    sys.path.insert(0, os.path.dirname(RUNNER))
    import cases
    t = os.path.join(d, "good.cases")
    open(t, "w").write(GOOD)
    c = cases.parse(t)
    if len(c) != 1 or c[0].args != ["x", "y"] or len(c[0].env) != 2 or len(c[0].files) != 2:
        print("FAIL good table read wrongly")
        failed += 1
print("ok" if not failed else f"{failed} failed")
sys.exit(1 if failed else 0)
