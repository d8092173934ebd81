#!/usr/bin/env python3
"""Writes a macro-heavy input for rp6 and GNU m4 (traditional mode).

  gen.py ROWS > input.m4

Every row is a handful of calls with arguments: recursion through ifelse
and decr, eval with radix and width, $@ re-quoting through shift, len,
substr, translit, index, and a diversion that collects a summary line per
row. Only what both processors do alike is used.
"""
import sys

rows = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
out = sys.stdout
out.write("""divert(-1)
define(`stars', `ifelse(`$1', `0', `', `*`'stars(decr($1))')')
define(`rev', `ifelse(`$#', `1', ``$1'', `rev(shift($@)),`$1'')')
define(`sq', `eval(`$1 * $1')')
define(`cell', `[$1|sq($1)|eval($1 % 37, 2, 8)|eval($1, 8)]')
define(`row', `cell($1) cell(incr($1)) len(`$2') substr(`$2', 2, 5) translit(`$2', `aeiou', `AEIOU') index(`$2', `fox')
stars(eval($1 % 9)) rev(a, b, c, $1)
divert(1)sum $1 eval(($1 * 7 + 3) % 101)
divert(0)dnl
')
define(`text', `the quick brown fox jumps over the lazy dog $1')
divert(0)dnl
""")
for i in range(rows):
    out.write("row(%d, `text(%d)')\n" % (i, i))
    if i % 10 == 0:
        out.write("Plain text line %d with no macros at all, just words and punctuation; ok.\n" % i)
out.write("undivert(1)\n")
