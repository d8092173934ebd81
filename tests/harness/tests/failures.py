#!/usr/bin/env python3
"""The harness's failures: a box nobody expects and a step past its time
limit both fail within the limit, report what was on the screen, and leave
no process of the session behind."""
import os, sys, time

import winharness as wh

name = os.environ.get("ZEB_TEST_NAME", "harness.windrive.failures")
problems = []


def check(cond, what):
    if not cond:
        problems.append(what)
        print("FAIL:", what, flush=True)


with wh.Session(name) as s:
    d = s.driver()
    d.step("timeout 3000")

    # A box that no step looks for: the next step fails, names the box and
    # ends the program.
    d.step('start -- "%BIN%\\windrive_probe.exe" surprise')
    d.step("find frame class=WindriveProbe")
    t0 = time.time()
    err = d.step("wait 10000", check=False)
    took = time.time() - t0
    check(isinstance(err, wh.StepFailed), "a surprise box fails the step")
    if isinstance(err, wh.StepFailed):
        check("unexpected box" in err.message and "Surprise box" in err.message,
              "the report names the box and its text: %r" % err.message)
        check(any("Surprise box" in l for l in err.info), "the screen report holds the box")
    check(took < 8, "the failure comes at once, not after the wait (%.1f s)" % took)
    d.step("kill")

    # A window that never comes: the step ends at its limit.
    t0 = time.time()
    err = d.step("find none class=NoSuchClass any timeout=1500", check=False)
    took = time.time() - t0
    check(isinstance(err, wh.StepFailed) and "no such window" in err.message, "a missing window fails")
    check(1.4 < took < 6, "the step ends at its limit (%.1f s)" % took)

    # The end of the steps ends every program still running.
    d.step('start name=second -- "%BIN%\\windrive_probe.exe" title Second')
    d.step("find two proc=second class=WindriveProbe")
    d.close()
    for _ in range(50):
        left = [p for p in s.processes() if "windrive_probe" in p[1]]
        if not left:
            break
        time.sleep(0.1)
    check(not left, "no probe left running: %r" % left)

    # A text of any length is read whole (the driver asks for its length).
    d = s.driver()
    d.step('start -- "%BIN%\\windrive_probe.exe"')
    d.step("find frame class=WindriveProbe")
    # Windows that are never painted (no such control) fail at the limit.
    t0 = time.time()
    err = d.step("painted 10 999 timeout=1000", check=False)
    check(isinstance(err, wh.StepFailed) and "not painted" in err.message, "painted fails for a missing window")
    check(time.time() - t0 < 6, "and within its limit")
    long_text = "".join(chr(65 + i % 26) for i in range(300000))
    d.step('settext $frame "%s"' % long_text)
    check(d.value("text $frame") == long_text, "a caption of 300,000 characters reads back whole")
    d.step("kill")
    d.close()

    # A bad script line is a clear failure, not a crash.
    d = s.driver()
    for bad, text in (('text "unclosed', "unclosed quote"), ("nosuchstep", "unknown step"),
                      ("text $nobody", "no window named"), ("key $nobody F99", "no window named")):
        err = d.step(bad, check=False)
        check(isinstance(err, wh.StepFailed) and text in err.message, "%r fails with %r: %r" % (bad, text, err))

sys.exit(1 if problems else 0)
