#!/usr/bin/env python3
"""duo32 keeps one instance: a second start hands its command line over
(relative names made absolute against its own directory), one without
arguments only raises the first, a long command line arrives cut at 779
characters, and two quick second starts both arrive."""
import os

import winharness as wh
from duowin import Duo

t = Duo()
d = t.d
t.write("one/a.txt", ["a", "b", "c"])
t.write("one/b.txt", ["a", "x", "c"])
t.write("two/x.txt", ["1", "2"])
t.write("two/y.txt", ["1", "3"])
t.write("two/z.txt", ["1", "4"])

first = t.start(dir=t.path("one"))
t.frame()

# From another directory, relative names: the first opens them.
second = t.start("x.txt", "y.txt", dir=t.path("two"))
t.check(d.value("exit %s" % second) == "0", "the second start ends at once")
t.child(bind="c1", title="x.txt : y.txt")
t.check(d.value("text $c1.108") == wh.winpath(t.path("two/x.txt")), "a handed-over name is absolute: %r" %
        d.value("text $c1.108"))
t.check(len([p for p in t.s.processes() if "duo32.exe" in p[1]]) == 1, "one viewer runs")

# Without arguments: the first only comes to the front.
second = t.start(dir=t.path("two"))
t.check(d.value("exit %s" % second) == "0", "an empty hand-over ends too")
d.step("wait 500")
kids = [l for l in d.step("menu $f") if " : " in l]
t.check(len(kids) == 1, "and opens nothing: %r" % kids)

# 800 characters arrive as 779 (an absolute name stays as it is).
second = t.start(cmdline="-m Z:\\" + "q" * 794, dir=t.path("two"))
d.step('box cmp title="Compare Files"')  # found first: it may come before the exit
d.value("exit %s" % second)
got = d.value("text $cmp.201")
t.check(got == "Z:\\" + "q" * 773, "800 characters arrive as 779 (%d in the name)" % len(got))
d.step("press $cmp Cancel")
d.step("gone $cmp")

# A block with no NUL in its 780 bytes: read as 779 characters, no further.
poke = t.step("start name=poke -- '%s\\duo32_handpoke.exe'" % t.s.vars["BIN"])
d.step('box cmp title="Compare Files"')
t.check(d.value("exit poke") == "0", "the block is written and the viewer told")
got = d.value("text $cmp.201")
t.check(got == "Z:\\" + "q" * 773, "a block without NUL is read as 779 characters (%d in the name)" % len(got))
d.step("press $cmp Cancel")
d.step("gone $cmp")

# Two second starts at once: both comparisons open.
s1 = t.start("x.txt", "z.txt", dir=t.path("two"))
s2 = t.start("y.txt", "z.txt", dir=t.path("two"))
d.value("exit %s" % s1)
d.value("exit %s" % s2)
t.child(bind="c2", title="x.txt : z.txt")
t.child(bind="c3", title="y.txt : z.txt")
t.check(True, "two quick second starts both arrive")
t.check(t.close(first) == "0", "the first closes with 0")
t.finish()
