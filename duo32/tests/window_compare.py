#!/usr/bin/env python3
"""duo32 end to end under Xvfb: a comparison from the command line (title,
summary, panes, status line), titles, -m, -n, -d, a bad command line, the
Compare dialog, Previous/Next at both ends, Copy, the vertical bar, dropped
files, and bad input."""
import os
import sys

import winharness as wh
from duowin import Duo

# The drag source of the X drag-and-drop protocol (from vxsched's tests).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "vxsched", "tests"))
import xdnd  # noqa: E402

t = Duo()
d = t.d
a = ["line %d" % i for i in range(1, 21)]
b = list(a)
b[0] = "changed first"            # c 1
del b[6]                          # d 7
b.insert(12, "added one")         # a
b.insert(13, "added two")
b[17] = "changed late"            # c
t.write("a", a)
t.write("b", b)


def model(x, y):
    """Hunks and line count of the comparison model (the console driver)."""
    out = t.s.wine("%BIN%\\duo32diff.exe", t.win(x), t.win(y)).stdout.decode().splitlines()
    hunks = []
    lines = 0
    for l in out:
        w = l.split()
        if w and w[0] in ("a", "c", "d"):
            hunks.append((w[0],) + tuple(int(v) for v in w[1:5]))
        if l.startswith("lines "):
            lines = int(l.split()[1])
    return hunks, lines


def describe(h, n1, n2):
    op, s1, c1, s2, c2 = h
    e1, e2 = s1 + c1 - 1, s2 + c2 - 1
    if op == "a":
        return ("Add line %d [%s] after line %d [%s]" % (s2, n2, s1, n1) if c2 == 1 else
                "Add lines %d - %d [%s] after line %d [%s]" % (s2, e2, n2, s1, n1))
    if op == "d":
        return ("Delete line %d [%s]" % (s1, n1) if c1 == 1 else "Delete lines %d - %d [%s]" % (s1, e1, n1))
    one = "line %d" % s1 if c1 == 1 else "lines %d - %d" % (s1, e1)
    two = "line %d" % s2 if c2 == 1 else "lines %d - %d" % (s2, e2)
    return "Change %s [%s] to %s [%s]" % (one, n1, two, n2)


hunks, lines = model("a", "b")
commons = lines - sum(h[2] + h[4] for h in hunks)
pane_rows = commons + sum(max(h[2], h[4]) for h in hunks)

# a b: the child, its summary, its panes and its status line.
p = t.start("a", "b")
t.frame()
t.child(title="a : b")
t.check("maximised" in d.value("state $c"), "a comparison from the command line opens maximised")
t.check(d.step("list $c.107") == [describe(h, "a", "b") for h in hunks], "the summary describes every hunk")
t.check(d.value("count $c.105") == str(pane_rows) and d.value("count $c.106") == str(pane_rows),
        "the file panes line up: %d rows each" % pane_rows)
t.check(d.value("count $c.111") == str(lines), "the combined pane holds every line")
t.check(d.value("text $c.110") == " %d Differences" % len(hunks), "the status line counts the hunks")
t.check(d.value("text $c.108") == "a" and d.value("text $c.109") == "b", "the labels are the names as typed")

# Previous and Next, at both ends.
for _ in range(len(hunks) + 2):
    d.step("press $c 101")
d.step("sync $f")
t.check(d.value("sel $c.107") == str(len(hunks) - 1), "Next stops at the last hunk")
for _ in range(len(hunks) + 2):
    d.step("press $c 100")
d.step("sync $f")
t.check(d.value("sel $c.107") == "0", "Previous stops at the first")
t.check(d.value("top $c.105") == d.value("top $c.106"), "the file panes keep the same top row")

# A clicked row goes to the clipboard with Copy.
row = int(d.value("send $c.105 LB_GETITEMHEIGHT"))
d.step("clip empty")
d.step("click $c.105 30 %d" % (row // 2))
d.step("sync $f")
d.step("command $f 24323")
d.step("sync $f")
t.check(d.value("clip") == "line 1\r\n", "Copy puts the clicked row on the clipboard: %r" % d.value("clip"))

# Views: File 2 and Combined change what is shown, Diffs Only keeps the hunk.
d.step("command $f 1110")
d.step("sync $f")
t.check("hidden" in d.value("state $c.105") and "visible" in d.value("state $c.106"), "File 2 shows pane 106")
d.step("command $f 1114")
d.step("sync $f")
t.check("visible" in d.value("state $c.111"), "Combined shows pane 111")
d.step("command $f 1111")
d.step("press $c 101")
d.step("sync $f")
d.step("command $f 1115")
d.step("sync $f")
t.check(d.value("sel $c.107") == "1", "Diffs Only keeps the current hunk")
t.check(d.value("count $c.105") == str(sum(max(h[2], h[4]) for h in hunks)), "and shows the hunks' rows only")
t.check(t.close(p) == "0", "closing ends with 0")

# Titles: -t1 |...| -t2 "..." name the window, the labels and the summary.
p = t.start(cmdline='-t1 |Old version| -t2 "New" a b')
t.frame()
t.child(title="Old version : New")
t.check(d.value("text $c.108") == "Old version" and d.value("text $c.109") == "New", "titles label the panes")
t.check(d.step("list $c.107")[0] == describe(hunks[0], "Old version", "New"), "and name the summary's files")
t.close(p)

# -m a b, and a alone, fill the Compare dialog.
for args, want in ((("-m", "a", "b"), ("a", "b")), (("a",), ("a", ""))):
    p = t.start(*args)
    t.frame()
    d.step('box cmp title="Compare Files"')
    got = (d.value("text $cmp.201"), d.value("text $cmp.202"))
    t.check(got == want, "%s fills the Compare dialog: %r" % (" ".join(args), got))
    d.step("press $cmp Cancel")
    d.step("gone $cmp")
    t.close(p)

# A bad command line; -n on identical files ends after its box.
p = t.start("-x")
vals = d.step("box e")
t.check("Error in command line" in vals, "-x: %r" % vals)
d.step("press $e OK")
t.frame()
t.close(p)
t.write("same", a)
p = t.start("-n", "a", "same")
vals = d.step("box e")
t.check("No difference between the files" in vals, "-n on identical files: %r" % vals)
d.step("press $e OK")
t.check(d.value("exit %s" % p) == "0", "and the program ends after the box")

# -d1, -d2, -d3 delete at close; -d3 with one file deletes nothing.
for mode, gone in (("1", ("x1",)), ("2", ("x2",)), ("3", ("x1", "x2"))):
    t.write("x1", a)
    t.write("x2", b)
    p = t.start("-d" + mode, "x1", "x2")
    t.frame()
    t.child()
    t.close(p)
    for name in ("x1", "x2"):
        t.check((t.read(name) is None) == (name in gone), "-d%s: %s %s" % (mode, name, "deleted" if name in gone else "kept"))
t.write("x1", a)
p = t.start("-d3", "x1")
t.frame()
d.step('box cmp title="Compare Files"')
d.step("press $cmp Cancel")
t.close(p)
t.check(t.read("x1") is not None, "-d3 with one file deletes nothing")

# The Compare dialog: an empty File 2 keeps it open; OK stores full paths,
# an entry already there moves to the top.
p = t.start()
t.frame()
for round in range(2):
    d.step("command $f 1100")
    d.step('box cmp title="Compare Files"')
    d.step("settext $cmp.201 a")
    d.step('settext $cmp.202 ""')
    d.step("press $cmp OK")
    vals = d.step("box w")
    t.check("Invalid file name or path for File 2" in vals, "an empty File 2 is refused")
    d.step("press $w OK")
    d.step("gone $w")
    t.check("visible" in d.value("state $cmp"), "the dialog stays")
    d.step("settext $cmp.202 b")
    d.step("press $cmp OK")
    d.step("gone $cmp")
    t.child(bind="k%d" % round, title="a : b")
d.step("command $f 1100")
d.step('box cmp title="Compare Files"')
history = d.step("list $cmp.201")
t.check(history == [wh.winpath(t.path("a"))], "one history entry, a full path: %r" % history)
d.step("press $cmp Cancel")
d.step("gone $cmp")

# The window's own vertical bar (range 0-100) drives all panes together and
# shows ScrollPercent of the leading pane.
t.write("long1", ["row %d" % i for i in range(300)])
t.write("long2", ["row %d" % i for i in range(300) if i != 150])
t.compare("long1", "long2")
t.child(bind="s", title="long1 : long2")
d.step("send $s WM_MDIMAXIMIZE $s")
d.step("sync $f")
SBM_GETPOS = 0x00E1


def scrolled(code, pos=0):
    d.step("send $s WM_VSCROLL %d $s.102" % (code | (pos << 16)))
    d.step("sync $f")
    return int(d.value("top $s.105")), int(d.value("top $s.106")), int(d.value("send $s.102 %d" % SBM_GETPOS))


d.step("command $f 1115")  # Diffs Only (on since above) off: every row
d.step("sync $f")
rows = int(d.value("count $s.105"))
t.check(rows == 300, "the panes hold every row again: %d" % rows)
t.check(d.value("text $s.110") == " 1 Difference ", "one hunk: the status line's singular, a blank after it")
d.step("send $s WM_VSCROLL 6 $s.102")  # SB_TOP
top1, top2, bar = scrolled(3)  # SB_PAGEDOWN
x, y, w, h = d.client("$s.105")
visible = h // int(d.value("send $s.105 LB_GETITEMHEIGHT"))
t.check(top1 > 0 and top1 == top2, "a page down on the bar moves both file panes alike: %d %d" % (top1, top2))
t.check(bar == top1 * 100 // (rows - visible + 1), "and the bar shows the percentage: %d" % bar)
top1, top2, bar = scrolled(4, 100)  # SB_THUMBPOSITION at 100
t.check(top1 == top2 == rows - visible and bar == 100, "the thumb at 100 shows the last rows: %d of %d, %d" % (top1, rows, bar))
top1, top2, bar = scrolled(6)  # SB_TOP
t.check((top1, top2, bar) == (0, 0, 0), "SB_TOP goes back to the first row")
# The keyboard in pane 105 moves 106 to the same top row (and back from 106).
d.step("click $s.105 30 5")
d.step("key $s.105 PageDown PageDown Down")
d.step("sync $f")
top1, top2 = int(d.value("top $s.105")), int(d.value("top $s.106"))
t.check(top1 > 0 and top1 == top2, "keys in pane 105 scroll 106 alike: %d %d" % (top1, top2))
was = top1
d.step("click $s.106 30 5")
d.step("key $s.106 PageUp")
d.step("sync $f")
top1, top2 = int(d.value("top $s.105")), int(d.value("top $s.106"))
t.check(top1 == top2 < was, "and keys in 106 scroll 105: %d %d" % (top1, top2))

# Files dropped on the frame, as a file manager drops them: two open a
# comparison, one fills the Compare dialog.
d.step("find bar parent=$f class=OwlGadgetWindow")
bx, by, bw, bh = d.client("$bar")
how = xdnd.drop(t.s.env["DISPLAY"], bx + bw - 20, by + bh // 2, [t.path("a"), t.path("b")])
t.check(how == "dropped", "the drop is taken: %s" % how)
t.child(bind="dd", title="a : b")
t.check(d.value("text $dd.108") == wh.winpath(t.path("a")), "dropped names label the panes in full")
how = xdnd.drop(t.s.env["DISPLAY"], bx + bw - 20, by + bh // 2, [t.path("b")])
d.step('box cmp title="Compare Files"')
t.check(d.value("text $cmp.201") == wh.winpath(t.path("b")), "one dropped file fills File 1")
d.step("press $cmp Cancel")
d.step("gone $cmp")
# Names beyond MAX_PATH are read whole (by their length) and compared.
deep = os.path.join(*(["d" * 60] * 5))
t.write(os.path.join(deep, "x1"), a)
t.write(os.path.join(deep, "x2"), b)
how = xdnd.drop(t.s.env["DISPLAY"], bx + bw - 20, by + bh // 2,
                [t.path(os.path.join(deep, "x1")), t.path(os.path.join(deep, "x2"))])
t.check(how == "dropped", "the long names' drop is taken: %s" % how)
t.child(bind="dl", title="x1 : x2")
label = d.value("text $dl.108")
t.check(label == wh.winpath(t.path(os.path.join(deep, "x1"))) and len(label) > 300,
        "names of %d characters arrive whole" % len(label))
t.check(d.value("text $dl.110") == " %d Differences" % len(hunks), "and the files are compared")

# Bad input: binary files, a long line, a long command line.
t.write("bin", "x\0y\n")
d.step("command $f 1100")
d.step('box cmp title="Compare Files"')
d.step("settext $cmp.201 bin")
d.step("settext $cmp.202 a")
d.step("press $cmp OK")
vals = d.step("box e")
t.check("Can not difference binary files" in vals, "files with NUL bytes: %r" % vals)
d.step("press $e OK")
t.close(p)
t.write("long", ["x" * 1000000, "end"])
p = t.start("long", "a")
t.frame()
t.child()
t.check(d.value("count $c.111") != "0", "a line of a million characters opens a working window")
t.close(p)
p = t.start(cmdline="-m " + "q" * 32000)
t.frame()
d.step('box cmp title="Compare Files"')
t.check(len(d.value("text $cmp.201")) == 32000, "a 32 K command line reaches the dialog whole")
d.step("press $cmp Cancel")
t.close(p)
p = t.start(cmdline="|open ended")
t.frame()
d.step('box cmp title="Compare Files"')
t.check(d.value("text $cmp.201") == "open ended", "an unclosed quote: the word runs to the end")
d.step("press $cmp Cancel")
t.close(p)
t.finish()
