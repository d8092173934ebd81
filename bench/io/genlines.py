#!/usr/bin/env python3
# genlines.py FILE SIZE: SIZE bytes of text lines ending in CR LF, 0 to 119
# printable characters each (no ^Z), from a fixed seed; the last line is cut
# wherever SIZE falls.
import random
import sys

path, size = sys.argv[1], int(sys.argv[2])
rnd = random.Random(1)
chunk = bytearray()
while len(chunk) < 4 << 20:
    n = rnd.randrange(120)
    chunk += bytes(rnd.randrange(32, 127) for _ in range(n)) + b"\r\n"
chunk = bytes(chunk)
with open(path, "wb") as f:
    left = size
    while left > 0:
        f.write(chunk[:left])
        left -= len(chunk)
