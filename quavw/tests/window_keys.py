#!/usr/bin/env python3
"""Visual editing in quavw.exe under the window driver: key scripts typed
into the console window, checked by the file's bytes after ZZ and by the
console's grid through the test hook."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "window", "tests"))
import winharness as wh  # noqa: E402,F401
from qwin import run_parts, check, until  # noqa: E402
from quavt import get, put  # noqa: E402

HOOK = "env=ZEB_TEST_HOOK=1"
NAMES = iter(range(1000))


def quote(keys):
    """Keys as one double-quoted word of a driver step."""
    out = []
    for ch in keys:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 32 or ord(ch) > 126:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def session(d, args, ready):
    """Starts quavw on args and waits until the console shows ready(hook)."""
    name = "q%d" % next(NAMES)
    d.step("start name=%s dir='%%DIR%%' %s -- '%%BIN%%\\quavw.exe' %s" % (name, HOOK, args))
    d.step("find con title~=quav proc=%s" % name)
    until(d, "$con", ready, "the first screen")
    return name


ESC = "\x1b"
CR = "\r"

# (fixture, keys ending in ZZ, the file after)
SCRIPTS = [
    (b"1\n2\n3\n4\n5\n6\n", "dd3dd\"1p\"2pZZ", b"5\r\n2\r\n1\r\n3\r\n4\r\n6\r\n"),
    (b"foo   bar\n", "cwzz" + ESC + "ZZ", b"zz   bar\r\n"),
    (b"a\nb\n", "\"ayyj\"Ayy\"apZZ", b"a\r\nb\r\na\r\nb\r\n"),
    (b"x\n", "3ix" + ESC + "ZZ", b"xxxx\r\n"),
    (b"    foo\n", ":set ai" + CR + "A" + CR + "bar" + ESC + "ZZ", b"    foo\r\n    bar\r\n"),
    (b"abc\n", "lr" + CR + "ZZ", b"a\r\nc\r\n"),
    (b"abc def\n", "~~~wJ.ZZ", b"ABC def\r\n"),
    (b"one\ntwo\n", "ddjp:map x dd" + CR + "xZZ", b"two\r\n"),
    (b"l1\nl2\nl3\n", "Gdd:1" + CR + "dwuZZ", b"l1\r\nl2\r\n"),
]


def edit(s, d):
    """Key scripts with the file's bytes after ZZ."""
    for i, (text, keys, want) in enumerate(SCRIPTS):
        f = "e%d.txt" % i
        put(s.workdir, f, text)
        name = session(d, f, lambda h, f=f: f in h.text or h.find("~") >= 0 or h.row(0) != "")
        d.step("char $con %s" % quote(keys))
        st = d.value("exit %s timeout=20000" % name)
        got = get(s.workdir, f)
        check(st == "0" and got == want, "keys %r on %r: status %s, file %r, not %r" % (keys, text, st, got, want))


def screen(s, d):
    """What the console shows: "~" rows past the end, "$" of a change,
    the cursor after named keys, and an unchanged file left alone by ZZ."""
    put(s.workdir, "s.txt", b"foo   bar\nsecond\n")
    mtime = os.stat(os.path.join(s.workdir, "s.txt")).st_mtime_ns
    name = session(d, "s.txt", lambda h: h.row(0).startswith("foo"))
    h = until(d, "$con", lambda h: h.row(1) == "second" and h.row(2) == "~", "two lines and ~ rows")
    s.shot("visual")
    d.step("char $con cw")
    h = until(d, "$con", lambda h: h.row(0).startswith("fo$"), "the $ marker of cw")
    s.shot("change-marker")
    d.step("char $con %s" % quote(ESC + "u"))
    h = until(d, "$con", lambda h: h.row(0) == "foo   bar", "cw taken back")
    # End is L and Home is H: the last and the first line of the window.
    d.step("key $con End")
    until(d, "$con", lambda h: h.cursor[:2] == (1, 0), "End at the window's last line")
    d.step("char $con $")
    until(d, "$con", lambda h: h.cursor[:2] == (1, 5), "$ at the end of the line")
    d.step("key $con Home")
    until(d, "$con", lambda h: h.cursor[:2] == (0, 0), "Home at the window's first line")
    d.step("char $con %s" % quote(":q!" + CR))
    check(d.value("exit %s timeout=20000" % name) == "0", ":q! ended with an error")

    # ZZ on a buffer nobody changed leaves the file alone.
    name = session(d, "s.txt", lambda h: h.row(0).startswith("foo"))
    d.step("char $con ZZ")
    st = d.value("exit %s timeout=20000" % name)
    check(st == "0", "ZZ ended with %s" % st)
    check(os.stat(os.path.join(s.workdir, "s.txt")).st_mtime_ns == mtime, "ZZ wrote an unchanged file")


if __name__ == "__main__":
    run_parts({"edit": edit, "screen": screen}, "quavw.window.")
