#!/usr/bin/env python3
"""quavw.exe end to end under the window driver.

  quavw_test.py PART
"""
import os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402
from qwin import run_parts, check, hook, until, write, read  # noqa: E402

HOOK = "env=ZEB_TEST_HOOK=1"
NAMES = iter(range(1000))


def start(d, args, name=None, extra=""):
    """Starts quavw in the test directory; answers the program's name."""
    name = name or "q%d" % next(NAMES)
    d.step("start name=%s dir='%%DIR%%' %s %s -- '%%BIN%%\\quavw.exe' %s" % (name, HOOK, extra, args))
    return name


def windows(d, name):
    """Finds the program's main window ($main) and its edit window ($con)."""
    d.step("find main title~=Quav proc=%s timeout=20000" % name)
    d.step("find con class=ZEBWindowClass title=quav parent=$main")


def run(d, args, status="0", timeout=20000):
    name = start(d, args)
    st = d.value("exit %s timeout=%d" % (name, timeout))
    check(st == status, "quavw %s ended with %s, not %s" % (args, st, status))


def line(s, d):
    """Line mode: scripts through -c "source", typed commands, statuses."""
    # Scripts edit fixtures and quit.
    cases = [
        ("a\nb\nc\n", "2d\nw\nq\n", b"a\r\nc\r\n"),
        ("x\n", "s/x/y z/\n$a\nadded\n.\nw\nq\n", b"y z\r\nadded\r\n"),
        ("1\n2\n3\n4\n", "g/[13]/d\nw\nq\n", b"2\r\n4\r\n"),
        ("", "set notosscr\na\nnew file\n.\nw\nq\n", b"new file\n"),
    ]
    for i, (text, script, want) in enumerate(cases):
        write(s, "f%d.txt" % i, text.encode())
        write(s, "s%d" % i, script.encode())
        run(d, '-e -c "source s%d" f%d.txt' % (i, i))
        got = read(s, "f%d.txt" % i)
        check(got == want, "script %d left %r, not %r" % (i, got, want))

    # Typed ":" lines at the console's prompt.
    write(s, "typed.txt", b"one\ntwo\nthree\n")
    name = start(d, "-e typed.txt")
    windows(d, name)
    until(d, "$con", lambda h: h.row(h.cursor[0]).startswith(":"), "the prompt")
    for cmd in ("2d", "$s/e$/E/", "w", "q"):
        d.step('char $con "%s\\r"' % cmd)
    st = d.value("exit %s timeout=20000" % name)
    check(st == "0" and read(s, "typed.txt") == b"one\r\nthreE\r\n", "typed commands: %s %r" % (st, read(s, "typed.txt")))

    # An unknown option is a usage error (status 1); -r exits 1 after the
    # start-up; neither shows a box.
    run(d, "-Z", status="1")
    write(s, "r.txt", b"keep\n")
    run(d, "-r -e r.txt", status="1")
    check(read(s, "r.txt") == b"keep\n", "-r leaves the file")

    # No box at start: the driver fails any step while an unexpected box shows.
    name = start(d, "-e nothing.txt")
    windows(d, name)
    d.step("wait 1500")
    d.step('char $con "q\\r"')
    check(d.value("exit %s timeout=20000" % name) == "0", "q in line mode ends with 0")


if __name__ == "__main__":
    run_parts({"line": line}, "quavw.window.")
