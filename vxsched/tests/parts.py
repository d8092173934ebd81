#!/usr/bin/env python3
"""vxsched's parts test (vxsched_parts.exe) in a session with a display: the
run list is a real list box."""
import os
import sys

import winharness as wh

NAME = os.environ.get("ZEB_TEST_NAME", "vxsched.parts")
with wh.Session(NAME) as s:
    s.env["ZEB_BIN"] = os.path.join(s.build, "bin")
    r = s.wine("%BIN%\\vxsched_parts.exe", s.workdir, timeout=240)
    sys.stdout.write(r.stdout.decode("utf-8", "replace"))
    sys.stderr.write(r.stderr.decode("utf-8", "replace"))
    sys.exit(0 if r.returncode == 0 else 1)
