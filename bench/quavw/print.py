#!/usr/bin/env python3
"""Printing 100,000 lines in line mode: quavw.exe -e with "%p" then "q" in
its console window, against Debian's vim -es -u NONE '+%p' '+q' in an xterm,
both on one Xvfb display of the window harness; wall time from start to
exit, best of three.

  print.py [LINES]
"""
import os, subprocess, sys, time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(top, "tests", "harness"))
import winharness as wh  # noqa: E402

lines = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
build = wh.build_dir()
bench = os.path.join(build, "bench", "quavw")
os.makedirs(bench, exist_ok=True)
text = os.path.join(bench, "print-%d.txt" % lines)
if not os.path.exists(text):
    subprocess.run([sys.executable, os.path.join(top, "bench", "quavw", "genfile.py"), text, str(lines),
                    str(lines * 50 / 1048576)], check=True)


def best(run):
    times = []
    for _ in range(3):
        t0 = time.time()
        run()
        times.append(time.time() - t0)
    return min(times)


with wh.Session("bench.quavw.print") as s:
    exe = os.path.join(build, "bin", "quavw.exe")
    # As on a desktop: a window manager acknowledges unmapped windows (Wine
    # would otherwise wait 2 s for one that is not there), and the desktop
    # stays up between programs (a window of the driver's keeps it).
    s.wine("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f")
    d = s.driver()
    d.step("start name=desktop -- '%BIN%\\termdemo.exe'")
    d.step("find desk title=termdemo")
    # The file and the temporary directory lie in the session's own space.
    work = os.path.join(s.workdir, "print.txt")
    with open(text, "rb") as f, open(work, "wb") as g:
        g.write(f.read())

    def ours():
        r = s.wine(exe, "-e", "-c", "%p|q", "print.txt", timeout=600)
        if r.returncode != 0:
            raise SystemExit("quavw ended with %d" % r.returncode)

    def vim():
        subprocess.run(["xterm", "-e", "vim", "-es", "-u", "NONE", "-i", "NONE", "-n", "+%p", "+q", work],
                       env=s.env, check=True, timeout=600, stdin=subprocess.DEVNULL)

    q = best(ours)
    v = best(vim)
    print("%-34s %10s %10s %8s" % ("work", "quavw s", "vim s", "ratio"))
    print("%-34s %10.2f %10.2f %8.2f" % ("%%p of %d lines, then q" % lines, q, v, q / v))
