#!/usr/bin/env python3
"""Window benchmark: the layer (layer_bench) against the same windows on
plain Win32 (plain_bench), in one Wine session on an Xvfb display.

  run.py BUILD_DIR [RUNS]

start: process start to the end of the frame's first paint (measured in the
program from its creation time), and the wall time of the whole run; route:
one WM_COMMAND sent to the frame, handled by the focused list box in the MDI
child through the layer's routing, against a bare window procedure. Best and
median of RUNS, alternating the two programs."""
import os, statistics, subprocess, sys, time

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
os.environ["ZEB_BUILD"] = build
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "harness"))
import winharness as wh  # noqa: E402

subprocess.run(["cmake", "--build", build, "--target", "layer_bench", "plain_bench"], check=True,
               stdout=subprocess.DEVNULL)
results = {p: {"start_ms": [], "wall_ms": [], "route_ns": []} for p in ("layer", "plain")}
with wh.Session("bench.window") as s:
    out = os.path.join(s.workdir, "result.txt")
    for i in range(runs):
        for prog in ("layer", "plain"):
            for mode in ("start", "route"):
                if os.path.exists(out):
                    os.unlink(out)
                t0 = time.perf_counter()
                s.wine(os.path.join(s.vars["BIN"], prog + "_bench.exe"), mode, wh.winpath(out), timeout=120)
                wall = (time.perf_counter() - t0) * 1000
                vals = dict(l.split() for l in open(out).read().split("\n") if l.strip())
                if mode == "start":
                    results[prog]["start_ms"].append(float(vals["start_ms"]))
                    results[prog]["wall_ms"].append(wall)
                else:
                    results[prog]["route_ns"].append(float(vals["route_ns"]))

print("| measure | layer best | layer median | plain best | plain median | ratio (medians) |")
print("|---|---:|---:|---:|---:|---:|")
for key, label in (("start_ms", "start to first paint, ms"), ("wall_ms", "whole run, ms"),
                   ("route_ns", "one command, ns")):
    a, b = results["layer"][key], results["plain"][key]
    print("| %s | %.2f | %.2f | %.2f | %.2f | %.2f |" % (label, min(a), statistics.median(a), min(b),
                                                           statistics.median(b),
                                                           statistics.median(a) / statistics.median(b)))
