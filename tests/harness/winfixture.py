#!/usr/bin/env python3
"""The window tests' fixture: `winfixture.py start` prepares the template
prefix (under a display of the pool) and `winfixture.py stop` ends every
Xvfb of the pool. CTest runs them before and after the tests labelled
window (tests/harness/CMakeLists.txt)."""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402

if len(sys.argv) != 2 or sys.argv[1] not in ("start", "stop"):
    sys.exit("usage: winfixture.py start|stop")
if sys.argv[1] == "start":
    # Servers left by a run that was cut short are ended first.
    wh.stop_displays()
    print("template prefix:", wh.template_prefix())
    d = wh.acquire_display()
    print("display", d.name)
    d.release()
else:
    wh.stop_displays()
