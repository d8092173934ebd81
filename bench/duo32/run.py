#!/usr/bin/env python3
"""Benchmark of qdelta32 and duo32's comparison model against GNU diff.

  run.py BUILD_DIR [RUNS]

Makes the test files in BUILD_DIR/bench-duo32 (deterministic), times GNU
diff on the host (whole process, best of RUNS) and duo32_bench under Wine
(engine call and whole model, in-process, best of RUNS), and prints a
Markdown table of the times and ratios, then the peak memory for growing
sizes.
"""
import os, random, subprocess, sys, time

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
work = os.path.join(build, "bench-duo32")
os.makedirs(work, exist_ok=True)
winerun = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "harness", "winerun")
bench = os.path.join(build, "bin", "duo32_bench.exe")


def text_line(rng, i):
    return "%07d %s" % (i, " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 9))))


WORDS = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu".split()


def make_pair(name, n, kind, seed=1):
    rng = random.Random(seed)
    a = [text_line(rng, i) for i in range(n)]
    if kind == "changed":
        # 1% of the lines changed at scattered places: a third replaced, a
        # third deleted, a third with a new line inserted before them.
        b = list(a)
        picks = sorted(rng.sample(range(n), n // 100), reverse=True)
        for k, p in enumerate(picks):
            new = "changed %d %s" % (p, rng.choice(WORDS))
            if k % 3 == 0:
                b[p] = new
            elif k % 3 == 1:
                del b[p]
            else:
                b.insert(p, new)
    elif kind == "shuffled":
        b = list(a)
        rng.shuffle(b)
    else:
        b = ["other " + text_line(rng, i) for i in range(n)]
    p1, p2 = os.path.join(work, name + "_1.txt"), os.path.join(work, name + "_2.txt")
    for p, lines in ((p1, a), (p2, b)):
        with open(p, "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
    return p1, p2


def gnu_diff(p1, p2):
    best = 1e9
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(["diff", p1, p2], stdout=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - t0)
    return best


def gnu_diff_rss(p1, p2):
    r = subprocess.run(["/usr/bin/time", "-f", "%M", "diff", p1, p2], stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    return int(r.stderr.strip().split("\n")[-1]) * 1024


def winpath(p):
    return "Z:" + p.replace("/", "\\")


def ours(p1, p2):
    env = dict(os.environ, ZEB_BUILD=build)
    out = subprocess.run([winerun, bench, winpath(p1), winpath(p2), str(runs)], env=env,
                         capture_output=True, text=True, check=True).stdout
    return dict(l.split() for l in out.split("\n") if l.strip())


print("| files | GNU diff | engine | engine / GNU | whole model | model / GNU | hunks |")
print("|---|---|---|---|---|---|---|")
KINDS = {"changed": "1% changed", "disjoint": "no common line", "shuffled": "same lines shuffled"}
for kind in ("changed", "disjoint", "shuffled"):
    name = kind
    p1, p2 = make_pair(name, 100000, kind)
    g = gnu_diff(p1, p2)
    r = ours(p1, p2)
    e, m = float(r["engine"]), float(r["model"])
    print("| 100,000 lines, %s | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f | %s |"
          % (KINDS[kind], g * 1e3, e * 1e3, e / g,
             m * 1e3, m / g, r["hunks"]))

print()
print("| lines per file (1% changed) | input | engine peak | per input line | whole model peak | per input line | GNU diff max RSS |")
print("|---|---|---|---|---|---|---|")
for n in (25000, 50000, 100000, 200000, 400000):
    p1, p2 = make_pair("size%d" % n, n, "changed", seed=n)
    size = os.path.getsize(p1) + os.path.getsize(p2)
    r = ours(p1, p2)
    ep, mp = int(r["enginepeak"]), int(r["peak"])
    print("| %d | %.1f MB | %.1f MB | %d B | %.1f MB | %d B | %.1f MB |"
          % (n, size / 2**20, ep / 2**20, ep // (2 * n), mp / 2**20, mp // (2 * n),
             gnu_diff_rss(p1, p2) / 2**20))
for n in (25000, 50000, 100000, 200000, 400000):
    for suffix in ("_1.txt", "_2.txt"):
        os.remove(os.path.join(work, "size%d%s" % (n, suffix)))
