#!/usr/bin/env python3
"""duo32's Options dialogs under Xvfb: Select Colors (kind buttons, swatches
taking the foreground with a click and the background with a right click,
"FG"/"BG", the panes redrawn at OK, the colours in duo.ini at close),
Comments (24 characters, written at OK, used by saved differences), the
Compare dialog's Browse and options, and the font dialog (the display font
sent to the panes, NormalView at close)."""
import os
import time

import winharness as wh
from duowin import Duo

t = Duo()
d = t.d
t.write("a.txt", ["one", "two", "three"])
t.write("b.txt", ["one", "TWO", "three"])
t.clear_ini()

p = t.start("a.txt", "b.txt")
t.frame()
t.child()

# Select Colors: Changed Text, foreground navy (a click on swatch 110), background
# cyan (a right click on swatch 122).
t.command(1112)
vals = d.step('box col title="Select Colors"')
d.step("press $col 102")
d.step("sync $col")
t.check(d.value("text $col.120") == "BG" and d.value("text $col.107") == "FG",
        "Changed Text: black on yellow marked FG and BG: %r %r" % (d.value("text $col.107"), d.value("text $col.120")))
d.step("press $col 110")
d.step("click $col.122 5 5 right down")
d.step("click $col.122 5 5 right up")
d.step("sync $col")
t.check(d.value("text $col.110") == "FG" and d.value("text $col.122") == "BG" and d.value("text $col.120") == "",
        "the swatches follow: FG on navy, BG on cyan")
d.step("press $col OK")
d.step("gone $col")
d.step("sync $f")
d.step("wait 300")
shot = t.s.shot("colours")
x, y, w, h = d.client("$c.105")
row = int(d.value("send $c.105 LB_GETITEMHEIGHT"))
t.check(shot.pixel(x + w - 4, y + row + row // 2) == (0, 255, 255), "OK redraws the changed row on cyan: %r" %
        (shot.pixel(x + w - 4, y + row + row // 2),))
t.check((0, 0, 128) in shot.colours(x, y + row, w, row), "in navy")

# A cancelled colour dialog changes nothing.
t.command(1112)
d.step('box col2 title="Select Colors"')
d.step("press $col2 101")
d.step("press $col2 107")
d.step("press $col2 Cancel")
d.step("gone $col2")

# Comments: the fields hold the settings; typing stops at 24 characters.
t.command(1101)
d.step('box cm title="Comments"')
t.check((d.value("text $cm.101"), d.value("text $cm.102")) == ("/*", "*/"), "the comments' defaults")
d.step('settext $cm.101 ""')
d.step("click $cm.101 5 5")
d.step("char $cm.101 " + "#" * 30)
d.step("settext $cm.102 %s%n")
d.step("sync $cm")
t.check(d.value("text $cm.101") == "#" * 24, "the left comment takes 24 characters: %r" % d.value("text $cm.101"))
d.step("press $cm OK")
d.step("gone $cm")
d.step("sync $f")
t.check(t.ini_value("Options", "CommentBegin") == "#" * 24 and t.ini_value("Options", "CommentEnd") == "%s%n",
        "OK writes them: %r %r" % (t.ini_value("Options", "CommentBegin"), t.ini_value("Options", "CommentEnd")))
d.step("command $f 1109")  # view File 1, then save its differences
t.command(1106)
vals = d.step("box sv")
d.step("settext $sv.1152 '%s'" % t.win("d.txt"))
d.step("press $sv 1")
d.step("gone $sv")
d.step("sync $f")
fence = ("#" * 24 + " ***** Change line 2 [a.txt] to line 2 [b.txt]  BEGINS ***** %s%n \r\n").encode()
t.check(fence in (t.read("d.txt") or b""), "saved differences use them literally: %r" % (t.read("d.txt") or b"")[:90])

# The Compare dialog's Browse: the open dialog titled for the field, the name
# into it, the focus on to the other field; Ignore case stored at OK.
t.command(1100)
d.step('box cmp title="Compare Files"')
for k, name in ((1, "a.txt"), (2, "b.txt")):
    d.step("press $cmp 2000")  # Browse...
    vals = d.step("box op%d" % k)
    t.check("Select Compare File %d" % k in vals, "Browse opens Select Compare File %d: %r" % (k, vals[:1]))
    d.step("settext $op%d.1152 '%s'" % (k, t.win(name)))
    d.step("press $op%d 1" % k)
    d.step("gone $op%d" % k)
    d.step("sync $cmp")
    t.check(d.value("text $cmp.%d" % (200 + k)).lower() == t.win(name).lower(),
            "the chosen name goes to File %d: %r" % (k, d.value("text $cmp.%d" % (200 + k))))
d.step("press $cmp 1011")  # Ignore case
d.step("press $cmp OK")
vals = d.step("box same")
t.check("No difference between the files" in vals, "with Ignore case the files are the same: %r" % vals)
d.step("press $same OK")
d.step("gone $same")
d.step("sync $f")

# Print Summary without a printer: the error. (Printer Setup is Wine's own
# dialog: without a printer it says so, and at times it also makes and
# drops a second dialog of its own while the box goes, which no step can
# wait for; it is left out.)
for cmd in (1118,):
    t.command(cmd)
    vals = d.step("box pe%d" % cmd)
    t.check(any("rinter" in v for v in vals), "%d without a printer: %r" % (cmd, vals))
    d.step("press $pe%d OK" % cmd)
    d.step("gone $pe%d" % cmd)

# With a printer of the session's own (Wine's PostScript driver printing into
# C:\zebprint.ps): Print Summary goes through the print dialog and the abort
# dialog to a printed file.
r = t.s.wine(os.path.join(t.s.build, "bin", "zebprinter.exe"), "Zeb File Printer", "C:\\zebprint.ps", timeout=120)
if r.returncode == 0:
    out = os.path.join(t.s.prefix, "drive_c", "zebprint.ps")
    t.command(1118)
    vals = d.step("box pd timeout=20000")
    print("| the print dialog:", vals[:3], flush=True)
    d.step("press $pd OK")
    ab = d.step("box ab title=Printing timeout=5000", check=False)
    if not isinstance(ab, wh.StepFailed):
        d.step("gone $ab timeout=20000")
    end = time.time() + 20
    while time.time() < end and not (os.path.exists(out) and os.path.getsize(out) > 0):
        time.sleep(0.2)
    data = open(out, "rb").read() if os.path.exists(out) else b""
    t.check(data.startswith(b"%!PS") and b"%%Page: 1" in data, "the summary is printed: %d bytes" % len(data))
else:
    print("| no printer could be added (%d): printing with one is not tested" % r.returncode, flush=True)

# About: the product's texts and the free memory in KB.
t.command(999)
vals = d.step('box ab title="About Duoscope"')
t.check("Duoscope file comparison viewer" in vals and d.value("text $ab.104").endswith(" KB")
        and d.value("text $ab.104")[:-3].isdigit(), "About: %r" % vals)
d.step("press $ab OK")
d.step("gone $ab")

# The font dialog: a face chosen in its list goes to the panes and, at close,
# to NormalView.
t.command(1102)
d.step("box fd")
faces = d.step("list $fd.1136")
want = "Courier New" if "Courier New" in faces else faces[-1]
d.step("send $fd.1136 CB_SETCURSEL %d" % faces.index(want))
d.step("command $fd 1136 1 $fd.1136")  # CBN_SELCHANGE
d.step("sync $fd")
d.step("press $fd OK")
d.step("gone $fd")
d.step("sync $f")
t.check(t.close(p) == "0", "the frame closes with 0")
ini = t.ini()
t.check(ini.get("Colours", "CHANGED_LINES") == "%d,%d" % (0x800000, 0xFFFF00),
        "CHANGED_LINES goes to duo.ini: %r" % ini.get("Colours", "CHANGED_LINES"))
t.check(ini.get("Colours", "NORMAL_LINES") == "0,16777215", "the cancelled dialog changed nothing")
t.check(ini.get("Options", "IgnoreCase") == "1", "IgnoreCase goes to duo.ini at close")
font = ini.get("Fonts", "NormalView") if ini.has_option("Fonts", "NormalView") else ""
t.check(font.split(",")[0] == want and len(font.split(",")) == 8, "NormalView holds the chosen face: %r" % font)

# PreserveFileCase "no": a name typed in the Compare dialog is stored as a
# full path in lower case; the option boxes keep their state across runs.
t.set_ini("[Options]\nPreserveFileCase=no\nIgnoreCase=1\n")
p = t.start()
t.frame()
t.command(1100)
d.step('box cmp title="Compare Files"')
t.check("checked=1" in d.value("state $cmp.1011"), "Ignore case comes from duo.ini")
d.step("press $cmp 1011")
d.step("settext $cmp.201 A.TXT")
d.step("settext $cmp.202 B.txt")
d.step("press $cmp OK")
d.step("gone $cmp")
t.child(title="a.txt : b.txt")
t.command(1100)
d.step('box cmp2 title="Compare Files"')
history = d.step("list $cmp2.201")
t.check(history == [t.win("a.txt").lower()], "stored as a lower-case full path: %r" % history)
d.step("press $cmp2 Cancel")
d.step("gone $cmp2")
t.check(t.close(p) == "0" and t.ini_value("Options", "IgnoreCase") == "0", "and the unchecked box goes back")
t.finish()
