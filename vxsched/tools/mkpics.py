#!/usr/bin/env python3
"""vxsched's pictures, drawn with the suite's picture generator (tools/mkres.py).

  mkpics.py OUTDIR

Writes the program's icons (its own, the paused clock, the clock face of the
minimised window) and the tool-bar pictures in three looks: small icons
(16 by 15), icons with their names below them, and the names alone. The
names are drawn from a pixel font of our own. Backgrounds are the interface
light grey, which the tool bar maps to the system's button face.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import mkres  # noqa: E402
from mkres import BLACK, DGREY, GREY, WHITE, RED, DRED, BLUE, GREEN, NAVY, YELLOW  # noqa: E402

# A pixel font: 5 columns, 7 rows above the base line and 2 below it, for
# the letters of the buttons' names. "#" is ink.
FONT = {
    "A": ["..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#", ".....", "....."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####.", ".....", "....."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", ".....", "....."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#....", ".....", "....."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#", ".....", "....."],
    "S": [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###.", ".....", "....."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."],
    "c": [".....", ".....", ".###.", "#....", "#....", "#....", ".###.", ".....", "....."],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."],
    "h": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##.", ".....", "....."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."],
}
GLYPH_W, GLYPH_H, ADVANCE = 5, 9, 6


def text_width(text):
    return len(text) * ADVANCE - 1


def draw_text(c, x0, y0, text, colour=BLACK):
    for i, ch in enumerate(text):
        rows = FONT[ch]
        for y, row in enumerate(rows):
            for x, bit in enumerate(row):
                if bit == "#":
                    c.set(x0 + i * ADVANCE + x, y0 + y, colour)


# ---------------------------------------------------------------- small pictures (16 by 15)

def sheet(c, x0, y0, x1, y1):
    c.fill(x0, y0, x1, y1, WHITE)
    c.frame(x0, y0, x1, y1, BLACK)
    for y in range(y0 + 3, y1 - 1, 2):
        c.line(x0 + 2, y, x1 - 2, y, DGREY)


def pic_add(c, ox, oy):
    sheet(c, ox + 2, oy + 1, ox + 10, oy + 13)
    c.fill(ox + 10, oy + 5, ox + 12, oy + 13, GREEN)
    c.fill(ox + 7, oy + 8, ox + 15, oy + 10, GREEN)


def pic_delete(c, ox, oy):
    for k in range(-1, 1):
        c.line(ox + 3 + k, oy + 2, ox + 12 + k, oy + 12, RED)
        c.line(ox + 12 + k, oy + 2, ox + 3 + k, oy + 12, RED)


def pic_properties(c, ox, oy):
    sheet(c, ox + 2, oy + 1, ox + 12, oy + 13)
    c.fill(ox + 4, oy + 3, ox + 7, oy + 5, BLUE)
    c.line(ox + 14, oy + 3, ox + 8, oy + 11, DRED)
    c.line(ox + 15, oy + 4, ox + 9, oy + 12, DRED)


def pic_schedule(c, ox, oy):
    c.fill(ox + 1, oy + 2, ox + 14, oy + 13, WHITE)
    c.frame(ox + 1, oy + 2, ox + 14, oy + 13, BLACK)
    c.fill(ox + 2, oy + 3, ox + 13, oy + 4, DRED)
    for x in range(ox + 3, ox + 14, 3):
        for y in range(oy + 6, oy + 13, 2):
            c.set(x, y, BLACK)
            c.set(x + 1, y, BLACK)
    c.fill(ox + 9, oy + 8, ox + 10, oy + 8, BLUE)


def pic_run(c, ox, oy):
    for i in range(6):
        c.line(ox + 4 + i, oy + 2 + i, ox + 4 + i, oy + 12 - i, GREEN)
    c.line(ox + 4, oy + 2, ox + 10, oy + 7, BLACK)
    c.line(ox + 4, oy + 12, ox + 10, oy + 7, BLACK)
    c.line(ox + 4, oy + 2, ox + 4, oy + 12, BLACK)


def pic_pause(c, ox, oy):
    for x0 in (4, 9):
        c.fill(ox + x0, oy + 3, ox + x0 + 2, oy + 11, NAVY)
        c.frame(ox + x0, oy + 3, ox + x0 + 2, oy + 11, BLACK)


def pic_help(c, ox, oy):
    mark = [".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##..", "..##.."]
    for y, row in enumerate(mark):
        for x, bit in enumerate(row):
            if bit == "#":
                c.set(ox + 5 + x, oy + 2 + y, NAVY)


BUTTONS = [  # picture, name, small id, icon-and-text id, text id
    (pic_add, "Add", 24332, 1000, 1008),
    (pic_delete, "Delete", 24339, 1001, 1009),
    (pic_schedule, "Schedule", 104, 1002, 1010),
    (pic_properties, "Properties", 106, 1003, 1011),
    (pic_run, "Run", 102, 1004, 1012),
    (pic_help, "Help", 998, 1005, 1013),
    (pic_pause, "Pause", 110, 1007, 1014),
]
WIDE = max(text_width(name) for _, name, _, _, _ in BUTTONS) + 4


def small(draw):
    c = mkres.Canvas(16, 15)
    draw(c, 0, 0)
    return c


def icon_and_text(draw, name):
    c = mkres.Canvas(WIDE, 15 + 1 + GLYPH_H)
    draw(c, (WIDE - 16) // 2, 0)
    draw_text(c, (WIDE - text_width(name)) // 2, 16, name)
    return c


def text_only(draw, name):
    c = mkres.Canvas(WIDE, GLYPH_H + 2)
    draw_text(c, (WIDE - text_width(name)) // 2, 1, name)
    return c


# ---------------------------------------------------------------- icons

def clock_face(c, s, hands=False):
    """A round white face with a dark rim and marks at 12, 3, 6 and 9 near
    the rim, outside the reach of the hands."""
    m = (s - 1) / 2.0
    r = s / 2.0 - 0.5
    for y in range(s):
        for x in range(s):
            d = ((x - m) ** 2 + (y - m) ** 2) ** 0.5
            if d <= r - 1.2:
                c.set(x, y, WHITE)
            elif d <= r:
                c.set(x, y, DGREY)
    if s >= 32:
        h = s // 2
        for k in range(2):
            c.set(h - 1 + k, 2, DGREY), c.set(h - 1 + k, 3, DGREY)
            c.set(h - 1 + k, s - 3, DGREY), c.set(h - 1 + k, s - 4, DGREY)
            c.set(2, h - 1 + k, DGREY), c.set(3, h - 1 + k, DGREY)
            c.set(s - 3, h - 1 + k, DGREY), c.set(s - 4, h - 1 + k, DGREY)
    if hands:
        h = s // 2
        c.line(h, h, h, h - s // 3, BLACK)
        c.line(h, h, h + s // 4, h, BLACK)


def app_icon(c, s):
    clock_face(c, s, hands=True)
    c.fill(s * 5 // 8, s * 5 // 8, s - 1, s - 1, WHITE)
    c.frame(s * 5 // 8, s * 5 // 8, s - 1, s - 1, BLACK)
    c.fill(s * 5 // 8 + 1, s * 5 // 8 + 1, s - 2, s * 5 // 8 + max(1, s // 16), DRED)


def paused_icon(c, s):
    clock_face(c, s)
    w = max(2, s // 8)
    for x0 in (s // 2 - w - w // 2, s // 2 + w // 2):
        c.fill(x0, s // 4, x0 + w - 1, s * 3 // 4, NAVY)


def face_icon(c, s):
    clock_face(c, s)


def icon_file(draw):
    return mkres.ico([mkres.icon(draw, 32), mkres.icon(draw, 16)])


def pictures():
    out = {
        "vxsched.ico": lambda: icon_file(app_icon),
        "paused.ico": lambda: icon_file(paused_icon),
        "clock.ico": lambda: mkres.ico([mkres.icon(face_icon, 32)]),
    }
    for draw, name, sid, itid, tid in BUTTONS:
        out["b%d.bmp" % sid] = (lambda d=draw: mkres.bmp24(small(d)))
        out["b%d.bmp" % itid] = (lambda d=draw, n=name: mkres.bmp24(icon_and_text(d, n)))
        out["b%d.bmp" % tid] = (lambda d=draw, n=name: mkres.bmp24(text_only(d, n)))
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: mkpics.py OUTDIR")
    # The generator writes the set (only pictures that changed).
    mkres.SETS["vxsched"] = pictures()
    sys.argv = [sys.argv[0], sys.argv[1], "vxsched"]
    mkres.main()


if __name__ == "__main__":
    main()
