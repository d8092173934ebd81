#!/usr/bin/env python3
"""Pictures for the window programs' resources, drawn here (no outside art).

  mkres.py OUTDIR SET

Writes the pictures of SET (owltest, duo32) into OUTDIR as .bmp, .ico and
.cur files that the programs' .rc files name. Every picture is drawn by a
function below from rectangles and lines in the interface colours (black,
dark grey, light grey, white), which the programs map to the system's
colours, and a few colours of their own.
"""
import os, struct, sys

BLACK, DGREY, GREY, WHITE = (0, 0, 0), (128, 128, 128), (192, 192, 192), (255, 255, 255)
RED, DRED, BLUE, GREEN, YELLOW = (255, 0, 0), (128, 0, 0), (0, 0, 255), (0, 160, 0), (255, 255, 0)
NAVY, TEAL = (0, 0, 128), (0, 128, 128)


class Canvas:
    def __init__(self, w, h, fill=GREY):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]
        self.mask = [[False] * w for _ in range(h)]  # True: transparent (icons, cursors)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c
            self.mask[y][x] = False

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def clear(self):
        """Everything transparent (for icons and cursors)."""
        for y in range(self.h):
            for x in range(self.w):
                self.mask[y][x] = True


def bmp24(c):
    stride = (c.w * 3 + 3) & ~3
    rows = b""
    for y in range(c.h - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for (r, g, b) in c.px[y])
        rows += row + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(rows), 0, 0, 14 + len(info)) + info + rows


def bmp1(c):
    """A monochrome bitmap: black pixels 0, all others 1 (white)."""
    stride = ((c.w + 31) // 32) * 4
    rows = b""
    for y in range(c.h - 1, -1, -1):
        bits = 0
        row = bytearray(stride)
        for x in range(c.w):
            if c.px[y][x] != BLACK:
                row[x // 8] |= 0x80 >> (x % 8)
        rows += bytes(row)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 1, 0, len(rows), 2835, 2835, 2, 2)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    off = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + info + palette + rows


def icon_image(c):
    """One image of an icon or cursor: 24-bit colours and the AND mask."""
    stride = (c.w * 3 + 3) & ~3
    mstride = ((c.w + 31) // 32) * 4
    xor, mask = b"", b""
    for y in range(c.h - 1, -1, -1):
        row = b"".join(bytes((0, 0, 0)) if c.mask[y][x] else bytes((b, g, r))
                       for x, (r, g, b) in enumerate(c.px[y]))
        xor += row + b"\0" * (stride - len(row))
        m = bytearray(mstride)
        for x in range(c.w):
            if c.mask[y][x]:
                m[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(m)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def ico(canvases, kind=1, hotspots=None):
    images = [icon_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for i, (c, img) in enumerate(zip(canvases, images)):
        a, b = (1, 24) if kind == 1 else hotspots[i]
        out += struct.pack("<BBBBHHII", c.w & 255, c.h & 255, 0, 0, a, b, len(img), offset)
        offset += len(img)
    return out + b"".join(images)


# ---------------------------------------------------------------- drawings

def page(c, x0, y0, x1, y1, band=None):
    """A sheet of paper with lines of text, and a coloured band at its left."""
    c.fill(x0, y0, x1, y1, WHITE)
    c.frame(x0, y0, x1, y1, BLACK)
    for y in range(y0 + 3, y1 - 1, 3):
        c.line(x0 + 3, y, x1 - 3 - (y % 5), y, DGREY)
    if band:
        c.fill(x0 + 1, y0 + 1, x0 + 3, y1 - 1, band)


def glyph_square():
    """owltest's button glyph: a red square in a black frame."""
    c = Canvas(16, 15)
    c.frame(2, 2, 13, 12, BLACK)
    c.fill(4, 4, 11, 10, RED)
    return c


def icon(draw, size=32):
    c = Canvas(size, size)
    c.clear()
    draw(c, size)
    return c


def app_icon(c, s):
    page(c, 3, 3, s // 2 + 4, s - 6, BLUE)
    page(c, s // 2 - 4, 6, s - 4, s - 3, DRED)


def compare_icon(c, s):
    page(c, 2, 4, s // 2 - 2, s - 5, BLUE)
    page(c, s // 2 + 1, 4, s - 3, s - 5, DRED)
    for dy in (-1, 0, 1):
        c.line(s // 2 - 4, s // 2 + dy, s // 2 + 3, s // 2 + dy, YELLOW)


def save_icon(c, s):
    c.fill(4, 4, s - 5, s - 5, NAVY)
    c.frame(4, 4, s - 5, s - 5, BLACK)
    c.fill(9, 5, s - 10, 12, WHITE)
    c.fill(10, s - 12, s - 11, s - 6, GREY)
    c.fill(s - 16, s - 11, s - 13, s - 7, BLACK)


def merge_icon(c, s):
    page(c, 8, 3, s - 9, s - 4)
    for k in range(6):
        c.line(2 + k, 8 + k, 8 + k, 14 + k, BLUE)
        c.line(s - 3 - k, 8 + k, s - 9 - k, 14 + k, DRED)


def print_icon(c, s):
    c.fill(9, 3, s - 10, 12, WHITE)
    c.frame(9, 3, s - 10, 12, BLACK)
    c.fill(3, 12, s - 4, s - 10, GREY)
    c.frame(3, 12, s - 4, s - 10, BLACK)
    c.fill(s - 9, 15, s - 7, 17, GREEN)
    c.fill(8, s - 12, s - 9, s - 4, WHITE)
    c.frame(8, s - 12, s - 9, s - 4, BLACK)


def view1_icon(c, s):
    page(c, 7, 3, s - 8, s - 4, BLUE)


def view2_icon(c, s):
    page(c, 7, 3, s - 8, s - 4, DRED)


def both_icon(c, s):
    page(c, 2, 3, s // 2 - 1, s - 4, BLUE)
    page(c, s // 2 + 1, 3, s - 3, s - 4, DRED)


def combined_icon(c, s):
    page(c, 7, 3, s - 8, s - 4)
    c.fill(8, 4, 10, s // 2, BLUE)
    c.fill(8, s // 2 + 1, 10, s - 5, DRED)


def help_icon(c, s):
    m = s // 2
    for y in range(4, 20):
        for x in range(6, s - 6):
            if (x - m) ** 2 + (y - 12) ** 2 <= 64 and not (x - m) ** 2 + (y - 12) ** 2 <= 16:
                if not (y > 12 and x < m):
                    c.set(x, y, NAVY)
    c.fill(m - 2, 16, m + 1, 21, NAVY)
    c.fill(m - 2, 24, m + 1, 27, NAVY)


def arrow(up):
    """A 7 by 8 black arrow on light grey (previous: up, next: down)."""
    c = Canvas(7, 8)
    for i in range(4):
        y = 1 + i if up else 6 - i
        c.line(3 - i, y, 3 + i, y, BLACK)
    c.fill(2, 5 if up else 0, 4, 7 if up else 2, BLACK)
    return c


def checkerboard():
    c = Canvas(8, 8, WHITE)
    for y in range(8):
        for x in range(8):
            if (x + y) % 2:
                c.set(x, y, BLACK)
    return c


def split_cursor(vertical):
    """A split cursor: two arrows apart along the axis the bar moves on."""
    c = Canvas(32, 32)
    c.clear()
    for k in range(-1, 2):
        if vertical:
            c.line(16 + k, 4, 16 + k, 27, BLACK)
        else:
            c.line(4, 16 + k, 27, 16 + k, BLACK)
    for i in range(5):
        if vertical:
            c.line(16 - i, 4 + i, 16 + i, 4 + i, BLACK)
            c.line(16 - i, 27 - i, 16 + i, 27 - i, BLACK)
        else:
            c.line(4 + i, 16 - i, 4 + i, 16 + i, BLACK)
            c.line(27 - i, 16 - i, 27 - i, 16 + i, BLACK)
    for x in range(10, 23):
        if vertical:
            c.set(x, 15, WHITE), c.set(x, 17, WHITE)
        else:
            c.set(15, x, WHITE), c.set(17, x, WHITE)
    return c


def icon_file(draw):
    return ico([icon(draw, 32), icon(draw, 16)])


SETS = {
    "owltest": {
        "glyph.bmp": lambda: bmp24(glyph_square()),
        "owltest.ico": lambda: icon_file(app_icon),
    },
    "duo32": {
        "duo.ico": lambda: icon_file(app_icon),
        "compare.ico": lambda: icon_file(compare_icon),
        "save.ico": lambda: icon_file(save_icon),
        "merge.ico": lambda: icon_file(merge_icon),
        "print.ico": lambda: icon_file(print_icon),
        "view1.ico": lambda: icon_file(view1_icon),
        "view2.ico": lambda: icon_file(view2_icon),
        "both.ico": lambda: icon_file(both_icon),
        "combined.ico": lambda: icon_file(combined_icon),
        "help.ico": lambda: icon_file(help_icon),
        "prev.bmp": lambda: bmp24(arrow(True)),
        "next.bmp": lambda: bmp24(arrow(False)),
        "dither.bmp": lambda: bmp1(checkerboard()),
        "splitv.cur": lambda: ico([split_cursor(True)], 2, [(16, 16)]),
        "splith.cur": lambda: ico([split_cursor(False)], 2, [(16, 16)]),
    },
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SETS:
        sys.exit("usage: mkres.py OUTDIR (%s)" % "|".join(SETS))
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in SETS[sys.argv[2]].items():
        data = make()
        path = os.path.join(out, name)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
