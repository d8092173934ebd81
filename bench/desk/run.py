#!/usr/bin/env python3
"""The desktop tools under Xvfb, in a Wine session of the window harness:
a 1 MB clipput and clipget round trip, and 50 runs each of `tmode -a` and
`clear` in the console driver's console beside an empty console program of
the suite started the same way. No peer does these jobs here.

  bench/desk/run.py [ROUNDS]
"""
import os, subprocess, sys, time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = os.environ.get("ZEB_BUILD", os.path.join(top, "build"))
os.environ["ZEB_BUILD"] = build
sys.path.insert(0, os.path.join(top, "tests", "harness"))
import winharness as wh

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
if not os.path.exists(os.path.join(build, "build.ninja")):
    subprocess.run([os.path.join(top, "zeb"), "build"], check=True)
subprocess.run(["cmake", "--build", build, "--target", "clipput", "clipget", "tmode", "clear", "condrive",
                "deskempty"], check=True, stdout=subprocess.DEVNULL)
bindir = os.path.join(build, "bin")

with wh.Session("bench.desk") as s:
    data = bytes((i * 7 + 3) % 94 + 32 if i % 64 else 10 for i in range(1 << 20))
    big = os.path.join(s.workdir, "big.txt")
    with open(big, "wb") as f:
        f.write(data)
    q = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wine(*args):
        subprocess.run(["wine"] + list(args), env=s.env, cwd=s.workdir, timeout=120, **q)

    wine(os.path.join(bindir, "clipput.exe"), "big.txt")   # warm up
    trips = []
    for _ in range(rounds):
        t = time.time()
        wine(os.path.join(bindir, "clipput.exe"), "big.txt")
        wine(os.path.join(bindir, "clipget.exe"), "back.txt")
        trips.append(time.time() - t)
    with open(os.path.join(s.workdir, "back.txt"), "rb") as f:
        same = f.read() == data

    tmode, clear = wh.winpath(os.path.join(bindir, "tmode.exe")), wh.winpath(os.path.join(bindir, "clear.exe"))
    empty = wh.winpath(os.path.join(build, "bench", "deskempty.exe"))
    script = os.path.join(s.workdir, "runs.txt")
    with open(script, "w") as f:
        for prog in (empty, tmode + " -a", clear):
            f.write("clock\n" + ("runquiet %s\n" % prog) * 50)
        f.write("clock\n")
    best = None
    for _ in range(rounds):
        report = os.path.join(s.workdir, "report.txt")
        subprocess.run(["wine", os.path.join(bindir, "condrive.exe"), wh.winpath(report), wh.winpath(script)],
                       env=s.env, cwd=s.workdir, timeout=600, **q)
        clocks = [float(l.split()[1]) for l in open(report) if l.startswith("clock")]
        spans = [b - a for a, b in zip(clocks, clocks[1:])]
        best = spans if best is None else [min(x, y) for x, y in zip(best, spans)]

print(f"{'work':<36}{'ms':>10}{'ratio':>8}")
print(f"{'clipput + clipget, 1 MB':<36}{min(trips) * 1000:>10.0f}{'':>8}  {'same bytes' if same else 'DIFFERENT'}")
for name, span in zip(("empty program x 50", "tmode -a x 50", "clear x 50"), best):
    print(f"{name:<36}{span:>10.0f}{span / best[0]:>8.2f}")
