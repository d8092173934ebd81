#!/usr/bin/env python3
"""Benchmark of vxsched with many items, under Wine on an X display of the
window harness, with the test clock.

  run.py [BUILD_DIR] [ITEMS] [RUNS]      (defaults: build, 1000, 3)

1. vxsched_bench.exe (the scheduler's own objects in one process): the
   start-up (settings read, items loaded, first check, frame shown), one
   check with its display update and redraw (mean and worst of 20), the
   save after one edit and after deleting the first item; and, on the same
   file, all keys read and written key by key through the profile calls.
2. The hand-over: a first start of vxsched_clock.exe with "-p PROGRAM -s"
   on ITEMS items, from its start to the Schedule dialog shown, against a
   second start with the same line handed to a scheduler already running
   with those items (best of RUNS each, through the window driver).

Prints a Markdown table.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.normpath(os.path.join(here, "..", ".."))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(top, "build")
items = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
os.environ["ZEB_BUILD"] = build
sys.path.insert(0, os.path.join(top, "tests", "harness"))
sys.path.insert(0, os.path.join(top, "vxsched", "tests"))

subprocess.run(["cmake", "--build", build, "--target", "vxsched_bench", "vxsched_clock", "vxsched_marker",
                "muscrl32", "windrive"], check=True, stdout=subprocess.DEVNULL)

import winharness as wh  # noqa: E402
from vxwin import Vx  # noqa: E402

benchdir = os.path.join(build, "bench", "vxsched")


def items_ini(n, marker, directory):
    lines = ["[Items]", "Total=%d" % n]
    for i in range(n):
        lines += ["[Item%d]" % i, "WhoAmI=item %d" % i, "IconPath=" + marker, "WorkDir=" + directory,
                  "Arguments=-n %d" % i, "Program=" + marker, "Description=item %d" % i, "ShowState=1", "Icon=0",
                  "DayFreq=2", "Frequency=0", "Days=0", "Months=0", "Date=5/20/96", "TimeFreq=1",
                  "Once=%02d:%02d" % (10 + i % 12, i % 60), "IncBegin=00:00", "IncEnd=00:00", "Interval=00:01",
                  "ExBegin=00:00", "ExEnd=00:00"]
    return "\r\n".join(lines) + "\r\n"


with wh.Session("bench.vxsched") as s:
    # 1. In one process.
    marker = os.path.join(benchdir, "marker.exe")
    shutil.copy(os.path.join(build, "bin", "vxsched_marker.exe"), marker)
    r = s.wine(wh.winpath(os.path.join(benchdir, "vxsched_bench.exe")), str(items), wh.winpath(marker), timeout=1800)
    if r.returncode:
        sys.exit("vxsched_bench failed: %s %s" % (r.stdout.decode(), r.stderr.decode()))
    inproc = dict(l.split() for l in r.stdout.decode().splitlines() if l.strip())

    # 2. The hand-over.
    vx = Vx(s)
    d = vx.d
    ini = items_ini(items, vx.marker.lower(), vx.win.lower() + "\\")
    vx.set_clock("1996-05-15 09:00:30")

    def to_dialog(args):
        t0 = time.perf_counter()
        name = vx.start(args, find=False)
        d.step("box sd title=Schedule timeout=120000")
        t = time.perf_counter() - t0
        d.step("press $sd Cancel")
        return name, t

    first, second = [], []
    for _ in range(runs):
        vx.write_ini(ini)
        name, t = to_dialog('-p "%s" -s' % vx.marker)
        first.append(t)
        d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % name)
        vx.close(name)
    vx.write_ini(ini)
    running = vx.start()
    for _ in range(runs):
        name, t = to_dialog('-p "%s" -s' % vx.marker)
        d.value("exit %s" % name)
        second.append(t)
    vx.close(running)

print("| %d items | ms |" % items)
print("|---|---:|")
for key, what in (("startup_ms", "start-up: settings, items loaded, first check, frame shown"),
                  ("check_ms", "one check with display update and redraw (mean of 20)"),
                  ("check_max_ms", "one check, worst of 20"),
                  ("edit_save_ms", "save after one edit (Schedule of one item)"),
                  ("delete_first_ms", "save after deleting the first item"),
                  ("read_by_key_ms", "reading every key through the profile calls"),
                  ("save_by_key_ms", "one edit saved by writing every key again")):
    print("| %s | %s |" % (what, inproc[key]))
print("| profile writes for deleting the first item | %s |" % inproc["delete_first_writes"])
print()
b1, b2 = min(first), min(second)
print("| -p PROGRAM -s, %d items | best of %d, s |" % (items, runs))
print("|---|---:|")
print("| first start to the Schedule dialog | %.2f |" % b1)
print("| second start, handed over, to the dialog | %.2f |" % b2)
print("| ratio hand-over / first start | %.2f |" % (b2 / b1))
