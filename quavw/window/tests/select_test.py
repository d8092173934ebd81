#!/usr/bin/env python3
"""quavw's mouse selection and clipboard under the window driver: clicks
that place the cursor, drags drawn in reverse video, auto-scroll, Cut, Copy
and Paste through the clipboard.

  select_test.py PART
"""
import os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402
from qwin import run_parts, check, hook, until, write, read  # noqa: E402
from mainwin_test import start, typed, idle, ended  # noqa: E402

DIGITS = b"0123456789" * 10   # 100 characters: two rows on 80 columns


def sel(h):
    """anchor line, anchor col, end line, end col, dragging, timer, cursor line, cursor col"""
    return [int(v) for v in h.values["selection"].split()]


def cell_point(h, row, col):
    cw, ch = h.cell
    return col * cw + cw // 2, row * ch + ch // 2


def click(d, h, row, col, how=""):
    x, y = cell_point(h, row, col)
    d.step("click $con %d %d left %s" % (x, y, how))
    d.step("sync $con")


def drag(d, h, frm, to):
    """A posted drag from one cell to another, released there."""
    click(d, h, frm[0], frm[1], "down")
    idle(d)
    click(d, h, to[0], to[1], "move")
    click(d, h, to[0], to[1], "up")
    return idle(d)


def menu(d, ident):
    d.step("command $main %d" % ident)
    d.step("sync $main")
    return idle(d)


def zz(d, name):
    d.step('char $con "ZZ"')
    ended(d, name)


# ---------------------------------------------------------------------------


def clicks(s, d):
    write(s, "w.txt", b"short\r\n" + DIGITS + b"\r\nthird line\r\n")
    name = start(d, "w.txt")
    h = hook(d, "$con")
    check(h.cols == 80, "80 columns", h)
    # The third character of the wrapped line's second row: COLS + 3.
    click(d, h, 2, 2)
    h = idle(d)
    v = sel(h)
    check(v[6:] == [2, 82] and v[0] == -1, "click on row 2 column 2: %s" % v, h)
    # A click without a drag leaves no selection.
    click(d, h, 0, 3)
    h = idle(d)
    v = sel(h)
    check(v[:4] == [-1, -1, -1, -1] and v[6:] == [1, 3] and v[4] == 0, "a plain click: %s" % v, h)
    # Beyond the text: the last character.
    click(d, h, 0, 60)
    h = idle(d)
    check(sel(h)[6:] == [1, 4], "a click past the end: %s" % sel(h), h)
    # Under `number`: less 8, and the number columns give column 1.
    typed(d, ":set nu\\r")
    h = until(d, "$con", lambda h: h.row(0).startswith("     1  short"), "the numbers")
    click(d, h, 2, 2)
    h = idle(d)
    check(sel(h)[6:] == [2, 74], "number: click on row 2 column 2: %s" % sel(h), h)
    click(d, h, 3, 3)
    h = idle(d)
    check(sel(h)[6:] == [3, 0], "number: a click in the number columns: %s" % sel(h), h)
    # Below the last line ("~" rows): the last line's row is the nearest above.
    click(d, h, 10, 12)
    h = idle(d)
    check(sel(h)[6] == 3, "a click on a ~ row: %s" % sel(h), h)
    # A click in input mode ends input first, then moves the cursor.
    typed(d, ":set nonu\r")
    typed(d, "1GAend")
    h = until(d, "$con", lambda h: h.values["input_mode"] == "1", "input mode")
    click(d, h, 2, 5)
    h = until(d, "$con", lambda h: h.values["input_mode"] == "0" and sel(h)[6:] == [2, 85], "input ended, cursor moved")
    typed(d, "u")
    zz(d, name)
    check(read(s, "w.txt") == b"short\r\n" + DIGITS + b"\r\nthird line\r\n", "clicks changed nothing")


def drags(s, d):
    write(s, "d.txt", b"alpha beta\r\ngamma\tdelta\r\nepsilon\r\n")
    name = start(d, "d.txt")
    h = hook(d, "$con")
    h = drag(d, h, (0, 6), (1, 2))
    v = sel(h)
    check(v[:4] == [1, 6, 2, 2] and v[4] == 0, "a drag from 1:6 to 2:2: %s" % v, h)
    # Reverse video from "beta" through "gam"; the rest normal.
    a0, a1 = h.attrs[0], h.attrs[1]
    check(a0[:6] == "000000" and a0[6:10] == "1111" and a1[:3] == "111" and a1[3:] .strip("0") == "",
          "reverse cells: %r %r" % (a0[:20], a1[:20]), h)
    shot = s.shot("drag")
    x, y, _, _ = d.client("$con")
    cw, ch = h.cell
    sel_px = shot.pixel(x + 7 * cw + cw // 2, y + ch // 2)
    plain_px = shot.pixel(x + 2 * cw + cw // 2, y + ch // 2)
    blank_px = shot.pixel(x + 40 * cw + 1, y + 4 * ch + 1)
    check(sel_px != plain_px and plain_px == blank_px,
          "reverse video on screen: selected %s, plain %s, blank %s" % (sel_px, plain_px, blank_px))
    # A tab's cells and an image's cells go with their character.
    h = drag(d, h, (1, 3), (1, 9))
    check(sel(h)[:4] == [2, 3, 2, 7], "a drag over the tab: %s" % sel(h), h)
    a1 = h.attrs[1]
    check(a1[:3] == "000" and a1[3:10] == "1" * 7 and a1[10] == "0",
          "the tab's cells reverse with it: %r" % a1[:20], h)
    # A key (not the wake key) drops the selection and its reverse video.
    typed(d, "l")
    h = until(d, "$con", lambda h: "1" not in h.attrs[1], "reverse video gone")
    check(sel(h)[0] == -1, "the selection dropped: %s" % sel(h), h)
    zz(d, name)


def autoscroll(s, d):
    write(s, "a.txt", b"".join(b"line %d\r\n" % i for i in range(1, 301)))
    name = start(d, "a.txt")
    h = hook(d, "$con")
    rows = h.rows
    x, y = cell_point(h, 2, 1)
    d.step("mouse $con %d %d left down" % (x, y))
    idle(d)
    # The pointer below the window: one line a tick (150 ms).
    _, _, _, hh = d.client("$con")
    d.step("mouse $con %d %d left move" % (x, hh + 40))
    t0 = time.time()
    h = until(d, "$con", lambda h: h.row(0) != "line 1" and sel(h)[5] == 1, "scrolling down", timeout=20)
    time.sleep(1.5)
    h = hook(d, "$con")
    top = int(h.row(0).split()[1])
    elapsed = time.time() - t0
    check(top >= 3 and sel(h)[5] == 1, "auto-scrolled to %d after %.1f s" % (top, elapsed), h)
    check(top < rows + 2 + int(elapsed / 0.15) + 5, "no faster than a line a tick: %d in %.1f s" % (top, elapsed), h)
    # Back inside: the timer stops and the view stays.
    d.step("mouse $con %d %d left move" % (x, y))
    h = until(d, "$con", lambda h: sel(h)[5] == 0, "the timer stopped")
    first = h.row(0)
    time.sleep(0.6)
    h = hook(d, "$con")
    check(h.row(0) == first, "no scrolling inside: %r then %r" % (first, h.row(0)), h)
    d.step("mouse $con %d %d left up" % (x, y))
    h = idle(d)
    v = sel(h)
    check(v[0] == 3 and v[2] > 3 and v[4] == 0, "the selection after auto-scroll: %s" % v, h)
    d.step('char $con ":q!\\r"')
    ended(d, name)


def clipboard(s, d):
    write(s, "c.txt", b"one two\r\nline2\r\nline3\r\nline4\r\nline5\r\n")
    name = start(d, "c.txt")
    h = hook(d, "$con")
    # Copy within one line: buffer "0", the text and CR LF.
    h = drag(d, h, (0, 4), (0, 6))
    h = menu(d, 515)
    check(d.value("clip") == "two\r\n", "Copy of one line: %r" % d.value("clip"))
    check(sel(h)[0] == -1, "the selection cleared after Copy", h)
    typed(d, '\\"0p')
    # Copy over three lines: through buffer "1".
    h = drag(d, h, (1, 2), (3, 1))
    menu(d, 515)
    check(d.value("clip") == "ne2\r\nline3\r\nli\r\n", "Copy of three lines: %r" % d.value("clip"))
    # Cut of the same span; then Paste of quavw's own copy, not on the last
    # line, puts it into the line after the cursor (as p does).
    h = drag(d, h, (1, 2), (3, 1))
    menu(d, 514)
    check(d.value("clip") == "ne2\r\nline3\r\nli\r\n", "Cut's text: %r" % d.value("clip"))
    h = until(d, "$con", lambda h: h.row(1) == "line4", "the cut lines gone")
    menu(d, 516)
    h = until(d, "$con", lambda h: h.row(4) == "line5", "the text back")
    zz(d, name)
    got = read(s, "c.txt")
    check(got == b"one ttwowo\r\nlinne2\r\nline3\r\nlie4\r\nline5\r\n", "after Cut and Paste: %r" % got)

    # Paste of a, CR LF, b: on the last line two lines below it; elsewhere
    # into the line.
    for clip, where, want in (
            ("a\\r\\nb", "G", b"x\r\ny\r\na\r\nb\r\n"),
            ("a\\r\\nb", "1G", b"xa\r\nb\r\ny\r\n"),
            ("a\\rb", "G", b"x\r\ny\r\na\r\nb\r\n"),
            ("a\\nb\\r\\n", "G", b"x\r\ny\r\na\r\nb\r\n")):
        write(s, "p.txt", b"x\r\ny\r\n")
        name = start(d, "p.txt")
        d.step('clip set "%s"' % clip)
        typed(d, where)
        menu(d, 516)
        zz(d, name)
        got = read(s, "p.txt")
        check(got == want, "Paste of %r at %s: %r, not %r" % (clip, where, got, want))

    # A three-line Copy fills buffer "1", which the editor's "1p puts back.
    write(s, "n.txt", b"aa\r\nbb\r\ncc\r\n")
    name = start(d, "n.txt")
    h = hook(d, "$con")
    h = drag(d, h, (0, 1), (2, 0))
    menu(d, 515)
    check(d.value("clip") == "a\r\nbb\r\nc\r\n", "Copy of three lines: %r" % d.value("clip"))
    typed(d, 'G\\"1p')
    zz(d, name)
    check(read(s, "n.txt") == b"aa\r\nbb\r\nca\r\nbb\r\ncc\r\n", "buffer 1: %r" % read(s, "n.txt"))

    # An empty clipboard puts nothing.
    write(s, "e.txt", b"x\r\ny\r\n")
    name = start(d, "e.txt")
    typed(d, "yy")
    d.step("clip empty")
    menu(d, 516)
    zz(d, name)
    check(read(s, "e.txt") == b"x\r\ny\r\n", "an empty clipboard: %r" % read(s, "e.txt"))


def badclip(s, d):
    """Hostile clipboard texts: long lines, only CRs, NULs, 20 MB."""
    write(s, "b.txt", b"top\r\n")
    name = start(d, "b.txt")
    path = os.path.join(s.workdir, "big.txt")
    cases = (
        ("x" * 100000, lambda got: got.split(b"\r\n")[1:49] == [b"x" * 2047] * 48 and
         got.split(b"\r\n")[49] == b"x" * (100000 - 48 * 2047)),
        ("\r" * 1000, lambda got: got.count(b"\r\n") >= 1000),
        ("ab\0cd", lambda got: b"ab\r\n" in got and b"cd" not in got),
    )
    for text, ok in cases:
        d.step("clip set \"%s\"" % text.replace("\r", "\\r").replace("\0", "\\0"))
        typed(d, "G")
        menu(d, 516)
        typed(d, ":w! big.txt\\r")
        got = open(path, "rb").read()
        check(got.startswith(b"top\r\n") and ok(got), "Paste of %r...: %r..." % (text[:10], got[:60]))
        typed(d, ":2,$d\\r")
    # 20 MB in 100,000 lines of 198 characters, through clipput.
    big = os.path.join(s.workdir, "clip20.txt")
    with open(big, "wb") as f:
        f.write((b"y" * 198 + b"\r\n") * 100000)
    r = s.wine(os.path.join(s.build, "bin", "clipput.exe"), big, timeout=120)
    check(r.returncode == 0, "clipput: %s" % r.returncode)
    typed(d, "G")
    d.step("timeout 120000")
    d.step("command $main 516")
    until(d, "$con", lambda h: h.values.get("idle") == "1" and h.values["pane0"].split(":")[1] != "1",
          "the 20 MB paste", timeout=120)
    d.step("timeout 10000")
    typed(d, ":w! big.txt\\r")
    got = open(path, "rb").read()
    check(got == b"top\r\n" + (b"y" * 198 + b"\r\n") * 100000, "20 MB pasted: %d bytes" % len(got))
    zz(d, name)


if __name__ == "__main__":
    run_parts({"clicks": clicks, "drags": drags, "autoscroll": autoscroll, "clipboard": clipboard,
               "badclip": badclip}, "quavw.select.")
