#!/usr/bin/env python3
"""Benchmark of qdelta32 and duo32's comparison model against GNU diff.

  run.py BUILD_DIR [RUNS] [--no-window]

Makes the test files in BUILD_DIR/bench-duo32 (deterministic), times GNU
diff on the host (whole process, best of RUNS) and duo32_bench under Wine
(engine call and whole model, in-process, best of RUNS), and prints a
Markdown table of the times and ratios; then the window rows: duo32 itself
on an Xvfb display of the window harness, from process start to both file
panes painted with their rows (the window driver watching the windows) and
its peak working set, and in the same comparison window Merge, All File 2
Blocks and Save Merge against GNU diff writing the same file (and duo32
built without its tool bar, to show what the bar costs); then the peak
memory for growing sizes.
"""
import os, random, statistics, subprocess, sys, time

args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = os.path.abspath(args[0])
runs = int(args[1]) if len(args) > 1 else 5
window = "--no-window" not in sys.argv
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



def window_rows(p1, p2, model_time, model_peak):
    """duo32 on the pair, and on a pair of three-line files (what start-up,
    the windows and the file dialog cost whatever the files), in one session
    of the window harness; each step's time for the pair less its time for
    the small files is what the pair's size adds."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "harness"))
    os.environ["ZEB_BUILD"] = build
    import winharness as wh
    subprocess.run(["cmake", "--build", build, "--target", "duo32", "duo32_nobar", "windrive", "windhook"], check=True,
                   stdout=subprocess.DEVNULL)
    s1, s2 = os.path.join(work, "small_1.txt"), os.path.join(work, "small_2.txt")
    for p, lines in ((s1, ["one", "two", "three"]), (s2, ["one", "TWO", "three"])):
        with open(p, "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
    merged = os.path.join(work, "merged.txt")
    ref = os.path.join(work, "merged_gnu.txt")
    keys = ("start", "peak", "merge", "all2", "save")
    got = {k: {"big": [], "small": [], "nobar": []} for k in keys}
    gnu = []
    with wh.Session("bench.duo32") as s:
        d = s.driver()
        d.step("timeout 60000")
        n = 0
        for i in range(runs):
            for kind, (a, b) in (("big", (p1, p2)), ("small", (s1, s2)), ("nobar", (p1, p2))):
                n += 1
                name = "r%d" % n
                exe = "duo32_nobar.exe" if kind == "nobar" else "duo32.exe"
                d.step("start name=%s dir='%s' -- '%s\\%s' '%s' '%s'"
                       % (name, winpath(work), s.vars["BIN"], exe, winpath(a), winpath(b)))
                got["start"][kind].append(float(d.value("painted proc=%s 105 106" % name)))
                got["peak"][kind].append(int(d.value("memory %s" % name).split()[1]))
                if kind == "nobar":
                    d.step("kill %s" % name)
                    d.step("exit %s" % name)
                    continue
                d.step('find f%d class="ZEB Duoscope" proc=%s' % (n, name))
                d.step("find c%d parent=$f%d class=ZEB_DIFFKID" % (n, n))
                for key, cmd in (("merge", 1105), ("all2", 1120)):
                    t0 = time.perf_counter()
                    d.step("command $f%d %d" % (n, cmd))
                    d.step("sync $f%d" % n)
                    got[key][kind].append((time.perf_counter() - t0) * 1e3)
                if os.path.exists(merged):
                    os.unlink(merged)
                d.step("command $f%d 1106" % n)
                d.step("box sv%d" % n)
                d.step("settext $sv%d.1152 '%s'" % (n, winpath(merged)))
                t0 = time.perf_counter()
                d.step("press $sv%d 1" % n)
                d.step("gone $sv%d" % n)
                d.step("sync $f%d" % n)
                got["save"][kind].append((time.perf_counter() - t0) * 1e3)
                if kind == "big":
                    with open(merged, "rb") as f:
                        saved = f.read()
                d.step("kill %s" % name)
                d.step("exit %s" % name)
            t0 = time.perf_counter()
            with open(ref, "wb") as out:
                subprocess.run(["diff", "--old-line-format=", "--new-line-format=%L", "--unchanged-line-format=%L",
                                p1, p2], stdout=out)
            gnu.append((time.perf_counter() - t0) * 1e3)
    with open(ref, "rb") as g:
        same = saved.replace(b"\r\n", b"\n") == g.read()
    med = statistics.median
    m = {k: (med(v["big"]), med(v["small"]), med(v["nobar"]) if v["nobar"] else 0) for k, v in got.items()}
    print()
    print("Window (%d runs, medians; the best in brackets):" % runs)
    print()
    print("| duo32 f1 f2 | start to both panes painted | peak working set |")
    print("|---|---:|---:|")
    print("| 100,000 lines, 1%% changed | %.0f ms (%.0f) | %.1f MB |"
          % (m["start"][0], min(got["start"]["big"]), m["peak"][0] / 2**20))
    print("| three-line files | %.0f ms (%.0f) | %.1f MB |"
          % (m["start"][1], min(got["start"]["small"]), m["peak"][1] / 2**20))
    print("| 100,000 lines, without the tool bar | %.0f ms (%.0f) | %.1f MB |"
          % (m["start"][2], min(got["start"]["nobar"]), m["peak"][2] / 2**20))
    net, netpeak = m["start"][0] - m["start"][1], m["peak"][0] - m["peak"][1]
    print("| what the pair adds | %.0f ms | %.1f MB |" % (net, netpeak / 2**20))
    print("| whole model, in-process (above) | %.0f ms | %.1f MB |" % (model_time * 1e3, model_peak / 2**20))
    print("| ratio: what the pair adds / whole model | %.2f | %.2f |"
          % (net / (model_time * 1e3), netpeak / model_peak))
    print()
    print("| merge | 100,000 lines | three-line files | what the pair adds |")
    print("|---|---:|---:|---:|")
    for key, label in (("merge", "Merge (the merge list built)"), ("all2", "All File 2 Blocks"),
                       ("save", "Save Merge (OK pressed to saved)")):
        print("| %s | %.0f ms | %.0f ms | %.0f ms |" % (label, m[key][0], m[key][1], m[key][0] - m[key][1]))
    work_ms = (m["all2"][0] - m["all2"][1]) + (m["save"][0] - m["save"][1])
    print("| GNU diff writing the same file | %.0f ms | | |" % med(gnu))
    print("| ratio: All File 2 + Save Merge (what the pair adds) / GNU diff | %.2f | | |" % (work_ms / med(gnu)))
    print()
    print("The saved merge %s GNU diff's output (line ends aside)." % ("equals" if same else "DIFFERS FROM"))


if window:
    p1, p2 = make_pair("changed", 100000, "changed")
    r = ours(p1, p2)
    window_rows(p1, p2, float(r["model"]), int(r["peak"]))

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
