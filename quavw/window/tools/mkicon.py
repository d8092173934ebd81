#!/usr/bin/env python3
"""Writes the editor's icon: a 32 x 32 icon file (32-bit colour with its AND
mask) showing a white page with a blue "Q" drawn from line segments.

  mkicon.py OUT.ico
"""
import struct, sys

W = H = 32


def pixels():
    px = [[(0, 0, 0, 0)] * W for _ in range(H)]
    for y in range(3, 29):
        for x in range(6, 26):
            edge = x in (6, 25) or y in (3, 28)
            px[y][x] = (0, 0, 0, 255) if edge else (255, 255, 255, 255)
    # The letter: a ring and a tail.
    for y in range(H):
        for x in range(W):
            dx, dy = x - 15.5, y - 14.5
            r2 = dx * dx + dy * dy
            if 30 <= r2 <= 52 or (x - y in (-1, 0, 1) and 17 <= x <= 22):
                px[y][x] = (40, 60, 200, 255)
    return px


def icon():
    px = pixels()
    header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes((b, g, r, a)) for y in reversed(range(H)) for (r, g, b, a) in px[y])
    mask = b""
    for y in reversed(range(H)):
        bits = 0
        for x in range(W):
            bits = (bits << 1) | (1 if px[y][x][3] == 0 else 0)
        mask += struct.pack(">I", bits)
    image = header + rows + mask
    entry = struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


with open(sys.argv[1], "wb") as f:
    f.write(icon())
