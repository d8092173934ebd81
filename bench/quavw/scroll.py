#!/usr/bin/env python3
"""Scrolling a 100,000-line file in visual mode: 2,000 ^F, 2,000 ^B, then ZZ.
quavw.exe gets the keys posted by the window driver; Debian's vim in an
xterm gets the same keys from xdotool, on the same Xvfb display. Wall time
from start to exit, best of three.

  scroll.py [LINES [PAGES]]
"""
import os, subprocess, sys, time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(top, "tests", "harness"))
import winharness as wh  # noqa: E402

lines = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
build = wh.build_dir()
bench = os.path.join(build, "bench", "quavw")
os.makedirs(bench, exist_ok=True)
text = os.path.join(bench, "print-%d.txt" % lines)
if not os.path.exists(text):
    subprocess.run([sys.executable, os.path.join(top, "bench", "quavw", "genfile.py"), text, str(lines),
                    str(lines * 50 / 1048576)], check=True)


def best(run):
    return min(run() for _ in range(3))


with wh.Session("bench.quavw.scroll") as s:
    work = os.path.join(s.workdir, "scroll.txt")
    with open(text, "rb") as f, open(work, "wb") as g:
        g.write(f.read())
    s.wine("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f")
    d = s.driver()
    # A window of the driver's keeps the desktop up, as on a desktop.
    d.step("start name=desktop -- '%BIN%\\termdemo.exe'")
    d.step("find desk title=termdemo")
    keys = "\\x06" * pages + "\\x02" * pages + "ZZ"
    runs = iter(range(100))

    def ours():
        name = "q%d" % next(runs)
        t0 = time.time()
        d.step("start name=%s dir='%%DIR%%' -- '%%BIN%%\\quavw.exe' scroll.txt" % name)
        d.step("find main%s title~=Quav proc=%s timeout=60000" % (name, name))
        d.step("find con%s class=ZEBWindowClass title=quav parent=$main%s" % (name, name))
        d.step('char $con%s "%s"' % (name, keys))
        st = d.value("exit %s timeout=600000" % name)
        if st != "0":
            raise SystemExit("quavw ended with %s" % st)
        return time.time() - t0

    def vim():
        t0 = time.time()
        p = subprocess.Popen(["xterm", "-geometry", "80x25", "-e", "vim", "-u", "NONE", "-i", "NONE", "-n", work],
                             env=s.env, stdin=subprocess.DEVNULL)
        # The xterm's own window, mapped: focus goes there for the keys.
        while True:
            r = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(p.pid)], env=s.env,
                               capture_output=True, text=True)
            wids = r.stdout.split()
            if wids and subprocess.run(["xdotool", "windowfocus", "--sync", wids[-1]], env=s.env,
                                       capture_output=True).returncode == 0:
                break
            time.sleep(0.05)
        # vim reads keys as they come: the keys go once it shows the file.
        time.sleep(0.2)
        chunk = 200
        for i in range(0, pages, chunk):
            subprocess.run(["xdotool", "key", "--delay", "0"] + ["ctrl+f"] * min(chunk, pages - i), env=s.env,
                           check=True)
        for i in range(0, pages, chunk):
            subprocess.run(["xdotool", "key", "--delay", "0"] + ["ctrl+b"] * min(chunk, pages - i), env=s.env,
                           check=True)
        subprocess.run(["xdotool", "key", "--delay", "0", "shift+z", "shift+z"], env=s.env, check=True)
        p.wait(600)
        return time.time() - t0

    q = best(ours)
    v = best(vim)
    print("%-40s %10s %10s %8s" % ("work", "quavw s", "vim s", "ratio"))
    print("%-40s %10.2f %10.2f %8.2f" % ("%d ^F, %d ^B, ZZ on %d lines" % (pages, pages, lines), q, v, q / v))
