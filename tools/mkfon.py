#!/usr/bin/env python3
"""Writes quavw's font file: a font resource file (a 16-bit Windows module
holding a font directory and one raster font) with a single fixed-pitch face
"QUAVW", 5 x 9 pixel cells, characters 32-255, glyphs drawn here.

  mkfon.py OUT.fon
"""
import struct
import sys

FACE = b"QUAVW"
WIDTH, HEIGHT, ASCENT = 5, 9, 7
FIRST, LAST = 32, 255

# Printable ASCII, 5 x 7, '#' ink; row 7 and 8 (the descent) below.
GLYPHS = {
    " ": "     |     |     |     |     |     |     ",
    "!": "  #  |  #  |  #  |  #  |  #  |     |  #  ",
    '"': " # # | # # |     |     |     |     |     ",
    "#": " # # |#####| # # | # # | # # |#####| # # ",
    "$": "  #  | ####|# #  | ### |  # #|#### |  #  ",
    "%": "##   |##  #|   # |  #  | #   |#  ##|   ##",
    "&": " ##  |#  # |# #  | #   |# # #|#  # | ## #",
    "'": "  #  |  #  |     |     |     |     |     ",
    "(": "   # |  #  | #   | #   | #   |  #  |   # ",
    ")": " #   |  #  |   # |   # |   # |  #  | #   ",
    "*": "     |  #  |# # #| ### |# # #|  #  |     ",
    "+": "     |  #  |  #  |#####|  #  |  #  |     ",
    ",": "     |     |     |     |  ## |   # |  #  ",
    "-": "     |     |     |#####|     |     |     ",
    ".": "     |     |     |     |     |  ## |  ## ",
    "/": "     |    #|   # |  #  | #   |#    |     ",
    "0": " ### |#   #|#  ##|# # #|##  #|#   #| ### ",
    "1": "  #  | ##  |  #  |  #  |  #  |  #  | ### ",
    "2": " ### |#   #|    #|   # |  #  | #   |#####",
    "3": "#####|   # |  #  |   # |    #|#   #| ### ",
    "4": "   # |  ## | # # |#  # |#####|   # |   # ",
    "5": "#####|#    |#### |    #|    #|#   #| ### ",
    "6": "  ## | #   |#    |#### |#   #|#   #| ### ",
    "7": "#####|    #|   # |  #  | #   | #   | #   ",
    "8": " ### |#   #|#   #| ### |#   #|#   #| ### ",
    "9": " ### |#   #|#   #| ####|    #|   # | ##  ",
    ":": "     | ##  | ##  |     | ##  | ##  |     ",
    ";": "     | ##  | ##  |     | ##  |  #  | #   ",
    "<": "   # |  #  | #   |#    | #   |  #  |   # ",
    "=": "     |     |#####|     |#####|     |     ",
    ">": " #   |  #  |   # |    #|   # |  #  | #   ",
    "?": " ### |#   #|    #|   # |  #  |     |  #  ",
    "@": " ### |#   #|    #| ## #|# # #|# # #| ### ",
    "A": " ### |#   #|#   #|#   #|#####|#   #|#   #",
    "B": "#### |#   #|#   #|#### |#   #|#   #|#### ",
    "C": " ### |#   #|#    |#    |#    |#   #| ### ",
    "D": "###  |#  # |#   #|#   #|#   #|#  # |###  ",
    "E": "#####|#    |#    |#### |#    |#    |#####",
    "F": "#####|#    |#    |#### |#    |#    |#    ",
    "G": " ### |#   #|#    |# ###|#   #|#   #| ####",
    "H": "#   #|#   #|#   #|#####|#   #|#   #|#   #",
    "I": " ### |  #  |  #  |  #  |  #  |  #  | ### ",
    "J": "  ###|   # |   # |   # |   # |#  # | ##  ",
    "K": "#   #|#  # |# #  |##   |# #  |#  # |#   #",
    "L": "#    |#    |#    |#    |#    |#    |#####",
    "M": "#   #|## ##|# # #|# # #|#   #|#   #|#   #",
    "N": "#   #|#   #|##  #|# # #|#  ##|#   #|#   #",
    "O": " ### |#   #|#   #|#   #|#   #|#   #| ### ",
    "P": "#### |#   #|#   #|#### |#    |#    |#    ",
    "Q": " ### |#   #|#   #|#   #|# # #|#  # | ## #",
    "R": "#### |#   #|#   #|#### |# #  |#  # |#   #",
    "S": " ####|#    |#    | ### |    #|    #|#### ",
    "T": "#####|  #  |  #  |  #  |  #  |  #  |  #  ",
    "U": "#   #|#   #|#   #|#   #|#   #|#   #| ### ",
    "V": "#   #|#   #|#   #|#   #|#   #| # # |  #  ",
    "W": "#   #|#   #|#   #|# # #|# # #|# # #| # # ",
    "X": "#   #|#   #| # # |  #  | # # |#   #|#   #",
    "Y": "#   #|#   #|#   #| # # |  #  |  #  |  #  ",
    "Z": "#####|    #|   # |  #  | #   |#    |#####",
    "[": " ### | #   | #   | #   | #   | #   | ### ",
    "\\": "     |#    | #   |  #  |   # |    #|     ",
    "]": " ### |   # |   # |   # |   # |   # | ### ",
    "^": "  #  | # # |#   #|     |     |     |     ",
    "_": "     |     |     |     |     |     |#####",
    "`": " #   |  #  |     |     |     |     |     ",
    "a": "     |     | ### |    #| ####|#   #| ####",
    "b": "#    |#    |# ## |##  #|#   #|#   #|#### ",
    "c": "     |     | ### |#    |#    |#   #| ### ",
    "d": "    #|    #| ## #|#  ##|#   #|#   #| ####",
    "e": "     |     | ### |#   #|#####|#    | ### ",
    "f": "  ## | #  #| #   |###  | #   | #   | #   ",
    "g": "     | ####|#   #|#   #| ####|    #| ### ",
    "h": "#    |#    |# ## |##  #|#   #|#   #|#   #",
    "i": "  #  |     | ##  |  #  |  #  |  #  | ### ",
    "j": "   # |     |  ## |   # |   # |#  # | ##  ",
    "k": "#    |#    |#  # |# #  |##   |# #  |#  # ",
    "l": " ##  |  #  |  #  |  #  |  #  |  #  | ### ",
    "m": "     |     |## # |# # #|# # #|#   #|#   #",
    "n": "     |     |# ## |##  #|#   #|#   #|#   #",
    "o": "     |     | ### |#   #|#   #|#   #| ### ",
    "p": "     |     |#### |#   #|#### |#    |#    ",
    "q": "     |     | ## #|#  ##| ####|    #|    #",
    "r": "     |     |# ## |##  #|#    |#    |#    ",
    "s": "     |     | ### |#    | ### |    #|#### ",
    "t": " #   | #   |###  | #   | #   | #  #|  ## ",
    "u": "     |     |#   #|#   #|#   #|#  ##| ## #",
    "v": "     |     |#   #|#   #|#   #| # # |  #  ",
    "w": "     |     |#   #|#   #|# # #|# # #| # # ",
    "x": "     |     |#   #| # # |  #  | # # |#   #",
    "y": "     |     |#   #|#   #| ####|    #| ### ",
    "z": "     |     |#####|   # |  #  | #   |#####",
    "{": "   # |  #  |  #  | #   |  #  |  #  |   # ",
    "|": "  #  |  #  |  #  |  #  |  #  |  #  |  #  ",
    "}": " #   |  #  |  #  |   # |  #  |  #  | #   ",
    "~": "     |     | #  #|# ## |     |     |     ",
}
# The letters that reach below the line are moved down one row.
DESCENDERS = set("gjpqy")
# Any other character: a small hollow box.
BOX = "     |#####|#   #|#   #|#   #|#####|     "


def rows_of(ch):
    pattern = GLYPHS.get(ch, BOX)
    rows = [r.ljust(WIDTH)[:WIDTH] for r in pattern.split("|")]
    assert len(rows) == 7, ch
    rows = rows + ["     ", "     "]
    if ch in DESCENDERS:
        rows = ["     "] + rows[:-1]
    return rows


def fnt():
    count = LAST - FIRST + 1
    header_size = 118
    table_size = (count + 1) * 4
    face_at = header_size + table_size
    bits_at = face_at + len(FACE) + 1
    bits = b""
    table = b""
    for code in range(FIRST, LAST + 2):
        ch = chr(code) if code <= LAST else " "
        offset = bits_at + len(bits)
        table += struct.pack("<HH", WIDTH, offset)
        for r in rows_of(ch):
            byte = 0
            for i, c in enumerate(r):
                if c == "#":
                    byte |= 0x80 >> i
            bits += bytes((byte,))
    size = bits_at + len(bits)
    copyright = b"quavw font, drawn for the suite".ljust(60, b"\0")
    header = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIIIB",
        0x0200, size, copyright, 0, 7, 96, 96, ASCENT, 0, 0, 0, 0, 0, 400, 0, WIDTH, HEIGHT,
        0x30,  # modern family, low bit clear: fixed pitch
        WIDTH, WIDTH, FIRST, LAST, ord("?") - FIRST, 0, (count + 1) & ~1,
        0, face_at, 0, bits_at, 0)
    assert len(header) == header_size
    return header, header + table + FACE + b"\0" + bits


def fontdir(header):
    # One entry: its ordinal and the font's header, then its device and face
    # names.
    return struct.pack("<HH", 1, 1) + header[:113] + b"\0" + FACE + b"\0"


def ne_file():
    header, font = fnt()
    fdir = fontdir(header)
    align = 4
    unit = 1 << align
    resident = bytes((6,)) + b"QUAVWF" + b"\0\0" + b"\0"
    description = b"FONTRES 100,96,96 : QUAVW 7"
    nonresident = bytes((len(description),)) + description + b"\0\0" + b"\0"
    # The resource table: alignment, the FONTDIR and FONT types with one
    # resource each, the end of the types and the (empty) names.
    rsrc_len = 2 + 2 * (8 + 12) + 2 + 1
    ne_size = 64
    segtab = ne_size
    rsrctab = segtab
    restab = rsrctab + rsrc_len
    modtab = restab + len(resident)
    imptab = modtab
    imports = b"\0"
    enttab = imptab + len(imports)
    entries = b"\0\0"
    ne_start = 0x80
    nonres_at = ne_start + enttab + len(entries)
    data_at = nonres_at + len(nonresident)
    data_at = (data_at + unit - 1) // unit * unit
    fdir_at = data_at
    font_at = (fdir_at + len(fdir) + unit - 1) // unit * unit

    def units(n):
        return (n + unit - 1) // unit

    rsrc = struct.pack("<H", align)
    rsrc += struct.pack("<HHI", 0x8007, 1, 0)
    rsrc += struct.pack("<HHHHI", fdir_at // unit, units(len(fdir)), 0x0C50, 0x802C, 0)
    rsrc += struct.pack("<HHI", 0x8008, 1, 0)
    rsrc += struct.pack("<HHHHI", font_at // unit, units(len(font)), 0x1C30, 0x8001, 0)
    rsrc += b"\0\0" + b"\0"
    assert len(rsrc) == rsrc_len
    ne = struct.pack(
        "<2sBBHHIHHHHIIHHHHHHHHIHHHBBHHHH",
        b"NE", 5, 10, enttab, len(entries), 0, 0x8300, 0, 0, 0, 0, 0, 0, 0, len(nonresident),
        segtab, rsrctab, restab, modtab, imptab, nonres_at, 0, align, 2, 2, 0, 0, 0, 0, 0x0300)
    assert len(ne) == ne_size
    mz = bytearray(ne_start)
    mz[0:2] = b"MZ"
    struct.pack_into("<H", mz, 0x18, 0x40)
    struct.pack_into("<I", mz, 0x3C, ne_start)
    out = bytearray(mz) + ne + rsrc + resident + imports + entries + nonresident
    out += bytes(fdir_at - len(out)) + fdir
    out += bytes(font_at - len(out)) + font
    out += bytes((-len(out)) % unit)
    return bytes(out)


with open(sys.argv[1], "wb") as f:
    f.write(ne_file())
