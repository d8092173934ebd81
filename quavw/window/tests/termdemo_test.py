#!/usr/bin/env python3
"""The console window and the window framework under the driver, through
termdemo (a console window whose main logs what read returns).

  termdemo_test.py discipline|framework|badinput
"""
import os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402
from qwin import run_parts, Hook, check, crop, hook, until  # noqa: E402,F401

HOOK = "env=ZEB_TEST_HOOK=1"


def start(d, name="main", extra=""):
    d.step("start name=%s %s env=TERMDEMO_LOG=%s.log %s -- '%%BIN%%\\termdemo.exe'" % (name, HOOK, name, extra))
    d.step("find con%s title=termdemo proc=%s" % ("" if name == "main" else "_" + name, name))


def log(s, name="main"):
    with open(os.path.join(s.workdir, name + ".log"), "rb") as f:
        return f.read().decode("latin-1")


def typed(d, text):
    d.step('char $con "%s"' % text)
    d.step("sync $con")


def wait_log(s, text, name="main", timeout=15):
    import time
    deadline = time.time() + timeout
    while text not in log(s, name):
        if time.time() > deadline:
            raise AssertionError("timed out waiting for %r in the log:\n%s" % (text, log(s, name)))
        time.sleep(0.05)


def discipline(s, d):
    start(d)
    h = hook(d, "$con")
    check(h.rows == 25 and h.cols == 80, "25 x 80 by default", h)
    check(h.termios == [0x106, 0x5, 0x30, 0x3B, 3, 0, 8, 24, 4, 10, 17, 26, 19, 0, 0, 0], "default termios", h)

    # a b ^H c Return reads "ac\n"; the screen shows ac.
    typed(d, "ab\\x08c\\r")
    wait_log(s, "read 3: 61 63 0a\n")
    h = hook(d, "$con")
    check(h.row(0) == "ac", "erase on the screen", h)

    # ^X discards the typed line and clears it back to where input began.
    typed(d, "xyz\\x18")
    h = hook(d, "$con")
    check(h.row(2) == "", "kill clears the line", h)
    typed(d, "q\\r")
    wait_log(s, "read 2: 71 0a\n")

    # ^D on an empty line is end of file; after text it ends the line.
    typed(d, "\\x04")
    wait_log(s, "read 0:\n")
    typed(d, "ab\\x04")
    wait_log(s, "read 2: 61 62\n")

    # ^C empties the ring, writes a newline and raises signal 2 outside any
    # window procedure.
    typed(d, "lost\\x03")
    wait_log(s, "signal 2 depth 0\n")
    typed(d, "k\\r")
    wait_log(s, "read 2: 6b 0a\n")
    # ^Z: signal 24, to the program's handler.
    typed(d, "\\x1a")
    wait_log(s, "signal 24 depth 0\n")

    # Two lines typed ahead come as two reads; an arrow key never reaches a
    # byte read; erase cannot reach into a line typed ahead.
    typed(d, "!hold 1500\\r")
    wait_log(s, "read 11:")
    d.step('char $con "one\\r"')
    d.step("key $con Up")
    d.step('char $con "t\\x08\\x08\\x08\\x08two\\r"')
    wait_log(s, "held\n")
    wait_log(s, "read 4: 6f 6e 65 0a\nread 4: 74 77 6f 0a\n")

    # 254 keys are held in the ring; the 255th is dropped.
    typed(d, "!hold 2000\\r")
    wait_log(s, "read 11: 21 68 6f 6c 64 20 32 30 30 30 0a")
    d.step("char $con " + "x" * 300)
    d.step("sync $con")
    h = hook(d, "$con")
    check(h.num("ring") == 254, "the ring holds 254 keys, not %s" % h.values["ring"], h)
    wait_log(s, "read 254: " + " ".join(["78"] * 254) + "\n")

    # Non-canonical keys: F5 and Page Down give their codes, ESC ends.
    typed(d, "!raw\\r")
    wait_log(s, "read 5:")
    d.step("key $con F5 PageDown")
    d.step('char $con "a\\x1b"')
    wait_log(s, "key 100074\nkey 100022\nkey 61\nkey 1b\n")

    # Output: 81 characters wrap at 80; a tab at column 5 goes to 8.
    typed(d, "!w " + "0123456789" * 8 + "Z\\r")
    h = until(d, "$con", lambda h: any(h.row(i) == "Z" for i in h.grid), "the wrapped line")
    r = [i for i in h.grid if h.row(i) == "Z"][0]
    check(h.row(r - 1) == "0123456789" * 8, "81 characters wrap to the next row", h)
    typed(d, "!w abcde\\\\tX\\\\n\\r")
    h = until(d, "$con", lambda h: h.find("abcde   X") >= 0, "the tab")

    # isatty of the console descriptors and of 20.
    typed(d, "!isatty\\r")
    wait_log(s, "isatty 1 1 0 0\n")

    # Output on the last row scrolls by moving the circular indexes.
    top = hook(d, "$con").num("top")
    typed(d, "!w " + "\\\\n" * 30 + "bottom\\r")
    h = until(d, "$con", lambda h: h.row(24) == "bottom", "output at the bottom")
    check(h.num("top") != top, "scrolling moved top_index", h)
    check(h.row(24) == "bottom" and h.row(23) == "", "the text scrolled up", h)

    d.step("post $con WM_CLOSE")
    st = d.value("exit main timeout=20000")
    check(st == "0", "closing the console ends with 0, not %s" % st)


def curses(s, d):
    """A curses screen on the console: rows moved by line insertion, and a
    repaint of the window from its cells shows the same pixels."""
    start(d)
    typed(d, "!curses\\r")
    wait_log(s, "curses done\n")
    h = hook(d, "$con")
    want = ["row %d" % r for r in range(5)] + ["inserted"] * 3 + ["row %d" % r for r in range(5, 22)]
    got = [h.row(r) for r in range(25)]
    check(got == want, "the rows after the insertion: %r" % got, h)
    x, y, w, hh = d.client("$con")
    before = crop(s.shot("inserted"), x, y, w, hh)
    typed(d, "!repaint\\r")
    wait_log(s, "repainted\n")
    # The log line comes before the paint has reached the X server on a
    # loaded machine: look again until the pixels settle or time runs out.
    deadline = time.monotonic() + 15
    after = crop(s.shot("repainted"), x, y, w, hh)
    while after != before and time.monotonic() < deadline:
        time.sleep(0.3)
        after = crop(s.shot("repainted"), x, y, w, hh)
    check(before == after, "a repaint shows the same pixels")
    typed(d, "!endwin\\r")
    d.step("post $con WM_CLOSE")
    d.value("exit main timeout=20000")


def fonts(s, d):
    """200 font changes and scrolls, the hook's grid consistent after each."""
    start(d)
    import random
    rnd = random.Random(7)
    for i in range(200):
        size = rnd.choice([0, 6, 8, 9, 10, 12, 14, 16])
        typed(d, "!font %d\\r" % size)
        typed(d, "!w line %d\\r" % i)
        if i % 20 == 0:
            h = until(d, "$con", lambda h: h.find("line %d" % i) >= 0, "line %d" % i)
            check(len(h.grid) == h.rows and all(len(r) == h.cols for r in h.grid.values()),
                  "the grid has rows x cols cells", h)
            cr, cc = h.cursor
            check(0 <= cr < h.rows and 0 <= cc <= h.cols, "the cursor lies on the grid", h)
            check(h.rows <= h.num("max") and h.cols <= h.num("max", 1), "within the screen's capacity", h)
    until(d, "$con", lambda h: h.find("line 199") >= 0, "line 199")
    d.step("post $con WM_CLOSE")
    d.value("exit main timeout=20000")


def framework(s, d):
    start(d)
    # Slot 1216 does not exist; 1215 stays as it was.
    typed(d, "!handler\\r")
    wait_log(s, "handler 1 1 1\n")
    # Modeless dialogs: the list stays consistent after the last one left.
    typed(d, "!modeless\\r")
    wait_log(s, "modeless 1 1 1 1\nmodeless 0\n")
    # A registered message nobody registered reaches the default handling.
    r = d.value("send $con reg:ZEB_NOBODY_REGISTERED 1 2")
    check(r == "0", "an unregistered message answers 0, not %s" % r)
    # The ABOUT dialog shows the build's date and time.
    typed(d, "!about\\r")
    about = d.step("box about title=About")
    stamp = d.value("text $about.3844")
    import re
    check(re.fullmatch(r"[A-Z][a-z]{2} [ 0-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}", stamp),
          "the build stamp %r" % stamp)
    d.step("press $about OK")
    wait_log(s, "about closed\n")
    check("ctl3d 1" in hook(d, "$con").text, "ctl3d32 bound when the system has it")
    # WM_QUIT(7) ends the program with 7 after the atexit functions.
    d.step("post $con WM_QUIT 7")
    check(d.value("exit main timeout=20000") == "7", "WM_QUIT(7) gives 7")
    wait_log(s, "atexit\n")

    # Without ctl3d32 the program starts normally. Wine reads the override
    # from the environment the program starts with, so it is started from
    # here rather than by the driver.
    import subprocess
    over = s.env.get("WINEDLLOVERRIDES", "")
    env = dict(s.env, WINEDLLOVERRIDES=(over + ";" if over else "") + "ctl3d32=d", ZEB_TEST_HOOK="1")
    p = subprocess.Popen(["wine", os.path.join(s.build, "bin", "termdemo.exe")], env=env, cwd=s.workdir,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        d.step("find con_noctl title=termdemo any timeout=20000")
        check("ctl3d 0" in hook(d, "$con_noctl").text, "no ctl3d32 when it is disabled")
        d.step("post $con_noctl WM_CLOSE")
        check(p.wait(30) == 0, "ends normally without ctl3d32")
    finally:
        if p.poll() is None:
            p.kill()

    # Started minimised (show 7) the window is iconic; any other start-up
    # value gives the default show.
    for name, show, iconic in (("mini", 7, True), ("shown", 2, False)):
        start(d, name, "show=%d" % show)
        st = d.value("state $con_%s" % name)
        check(("minimised" in st) == iconic, "show %d: %s" % (show, st))
        d.step("post $con_%s WM_CLOSE" % name)
        d.value("exit %s timeout=20000" % name)

    # Without the hook nothing answers the query.
    d.step("start name=nohook env=ZEB_TEST_HOOK= -- '%BIN%\\termdemo.exe'")
    d.step("find con_nohook title=termdemo proc=nohook")
    err = d.step("query $con_nohook ZEB_TEST_QUERY 0 timeout=1500", check=False)
    check(isinstance(err, wh.StepFailed), "no answer without the hook")
    d.step("post $con_nohook WM_CLOSE")
    check(d.value("exit nohook timeout=20000") == "0", "the program lives on without the hook")


def badinput(s, d):
    # Sizes from the environment outside 1 to the screen's capacity give 25 x 80.
    for i, env in enumerate(["LINES=0 env=COLUMNS=-5", "LINES=99999 env=COLUMNS=99999", "LINES=7 env=COLUMNS=33"]):
        name = "env%d" % i
        start(d, name, "env=" + env)
        h = hook(d, "$con_" + name)
        want = (7, 33) if i == 2 else (25, 80)
        check((h.rows, h.cols) == want, "%s gives %s, not %s" % (env, want, (h.rows, h.cols)), h)
        d.step("post $con_%s WM_CLOSE" % name)
        d.value("exit %s timeout=20000" % name)
    # 10,000 posted keys, some during font changes; then a close while a read
    # waits.
    start(d)
    typed(d, "!hold 3000\\r")
    for i in range(20):
        d.step("char $con " + "y" * 400 + ("\\r!font %d\\r" % (8 + i % 3)))
    h = hook(d, "$con")
    check(h.num("ring") <= 254, "the ring never holds more than 254 keys", h)
    d.step("post $con WM_CLOSE")
    st = d.value("exit main timeout=30000")
    check(st == "0", "a close while reading ends with 0, not %s" % st)
    check("signal" not in log(s), "no stray signal")


if __name__ == "__main__":
    run_parts({"discipline": discipline, "framework": framework, "badinput": badinput, "fonts": fonts,
             "curses": curses}, "quavw.console.")
