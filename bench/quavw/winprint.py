#!/usr/bin/env python3
"""File/Print of the 480,000-line benchmark file (bench/quavw/run.sh's, 100 MB)
in quavw's window to a PostScript file printer of the session's (else to the
recording page sink), against Debian's enscript -B -p on the same file;
and Paste of a 5 MB clipboard text followed by ZZ. Wall times, best of
three; the print is timed from the print dialog's OK to the job's end.

  winprint.py [LINES [MEGABYTES]]
"""
import os, subprocess, sys, time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(top, "tests", "harness"))
sys.path.insert(0, os.path.join(top, "quavw", "window", "tests"))
import winharness as wh  # noqa: E402
from qwin import hook, until  # noqa: E402

lines = int(sys.argv[1]) if len(sys.argv) > 1 else 480000
mb = sys.argv[2] if len(sys.argv) > 2 else "100"
build = wh.build_dir()
bench = os.path.join(build, "bench", "quavw")
os.makedirs(bench, exist_ok=True)
text = os.path.join(bench, "text-%d.txt" % lines)
if not os.path.exists(text):
    subprocess.run([sys.executable, os.path.join(top, "bench", "quavw", "genfile.py"), text, str(lines), mb],
                   check=True)
clip = os.path.join(bench, "clip-5mb.txt")
if not os.path.exists(clip):
    subprocess.run([sys.executable, os.path.join(top, "bench", "quavw", "genfile.py"), clip, "100000", "5"],
                   check=True)


# ZEB_BENCH_ROUNDS: rounds of the print to the PostScript printer (default
# 3; one takes minutes under Wine).
ps_rounds = int(os.environ.get("ZEB_BENCH_ROUNDS", "3"))


def best(run, rounds=3):
    return min(run() for _ in range(rounds))


with wh.Session("bench.quavw.winprint") as s:
    ps = os.path.join(s.prefix, "drive_c", "zebprint.ps")
    has_printer = s.wine(os.path.join(build, "bin", "zebprinter.exe"), "Zeb File Printer", "C:\\zebprint.ps",
                         timeout=120).returncode == 0
    work = os.path.join(s.workdir, "big.txt")
    os.link(text, work) if not os.path.exists(work) else None
    d = s.driver()
    n = [0]

    def start(args, extra=""):
        n[0] += 1
        name = "q%d" % n[0]
        d.step("start name=%s dir='%%DIR%%' env=ZEB_TEST_HOOK=1 %s -- '%%BIN%%\\quavw.exe' %s" % (name, extra, args))
        d.step("find main title~=Quav proc=%s timeout=600000" % name)
        d.step("find con class=ZEBWindowClass title=quav parent=$main")
        until(d, "$con", lambda h: h.values.get("idle") == "1", "the editor idle", timeout=600)
        return name

    def quit(name):
        d.step('char $con ":q!\\r"')
        d.step("exit %s timeout=600000" % name)

    def ours(printer):
        extra = "" if printer else "'env=ZEB_TEST_PRINT=80 66 none 0 %DIR%\\rec.txt'"
        name = start("big.txt", extra)
        if printer and os.path.exists(ps):
            os.unlink(ps)
        d.step("command $main 510")
        t0 = time.time()
        if printer:
            d.step("box pd timeout=20000")
            t0 = time.time()
            d.step("press $pd OK")
        # The abort dialog, found so that it may stand while the job runs.
        n[0] += 1
        d.step("box abort%d timeout=20000" % n[0], check=False)
        until(d, "$con", lambda h: h.values["print"].split()[0] == str(lines) and h.values["idle"] == "1",
              "the print's end", timeout=3600)
        t = time.time() - t0
        h = hook(d, "$con")
        quit(name)
        pages[printer] = h.values["print"]
        return t

    def peer():
        t0 = time.time()
        subprocess.run(["enscript", "-B", "-q", "-p", os.path.join(s.workdir, "peer.ps"), work], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.time() - t0

    def paste():
        with open(os.path.join(s.workdir, "p.txt"), "wb") as f:
            f.write(b"top\r\n")
        r = s.wine(os.path.join(build, "bin", "clipput.exe"), clip, timeout=600)
        if r.returncode != 0:
            raise SystemExit("clipput ended with %d" % r.returncode)
        name = start("p.txt")
        t0 = time.time()
        d.step("command $main 516")
        d.step('char $con "ZZ"')
        d.step("exit %s timeout=600000" % name)
        t = time.time() - t0
        size = os.path.getsize(os.path.join(s.workdir, "p.txt"))
        if size < 5 * 1000 * 1000:
            raise SystemExit("the pasted file holds %d bytes" % size)
        return t

    pages = ["", ""]
    e = best(peer)
    r = best(lambda: ours(0))
    q = best(lambda: ours(1), ps_rounds) if has_printer else None
    p = best(paste)
    for i, what in ((0, "recording sink"), (1, "PostScript printer")):
        if pages[i]:
            print("print report, %s (lines, printed lines, pages, result): %s" % (what, pages[i]))
    if has_printer:
        print("PostScript written: %d bytes; enscript's: %d bytes" % (
            os.path.getsize(ps), os.path.getsize(os.path.join(s.workdir, "peer.ps"))))
    print("%-48s %10s %10s %8s" % ("work", "quavw s", "enscript s", "ratio"))
    if q is not None:
        print("%-48s %10.2f %10.2f %8.2f" % ("Print of %d lines, PostScript printer" % lines, q, e, q / e))
    print("%-48s %10.2f %10.2f %8.2f" % ("Print of %d lines, recording sink" % lines, r, e, r / e))
    print("%-48s %10.2f" % ("Paste of 5 MB, then ZZ", p))
