#!/usr/bin/env python3
"""duo32's settings in duo.ini under Xvfb: the defaults of a first run, the
display font's 6/7/8-value rule, colours, the frame's place and its round
trip, the view settings, and damaged values."""
from duowin import Duo

t = Duo()
d = t.d
t.write("a.txt", ["one", "two", "three", "four"])
t.write("b.txt", ["one", "TWO", "three", "four", "five"])

# A first run writes the defaults.
t.clear_ini()
p = t.start()
t.frame()
t.check(d.rect("$f") == (128, 102, 1024, 819), "no settings: 4/5 of the screen, centred: %r" % (d.rect("$f"),))
t.check(t.close(p) == "0", "the frame closes with status 0")
ini = t.ini()
want = {("View", "View"): "3", ("View", "LineNumbers"): "1", ("View", "CommonLines"): "1",
        ("Options", "IgnoreCase"): "0", ("Options", "IgnoreBlanks"): "0", ("Options", "IgnoreWhiteSpace"): "0",
        ("Colours", "NORMAL_LINES"): "0,16777215", ("Colours", "CHANGED_LINES"): "0,65535",
        ("Colours", "ADDED_LINES"): "0,65280", ("Colours", "DELETED_LINES"): "0,255",
        ("Colours", "FILE1_LINES"): "16711680,12632256", ("Colours", "FILE2_LINES"): "128,12632256",
        ("General", "FrameCoordinates"): "128,102,1024,819"}
for (sec, key), v in want.items():
    got = ini.get(sec, key) if ini.has_option(sec, key) else None
    t.check(got == v, "first run writes [%s] %s=%s (%r)" % (sec, key, v, got))
font = ini.get("Fonts", "NormalView") if ini.has_option("Fonts", "NormalView") else ""
t.check(len(font.split(",")) == 8, "and the display font with eight values: %r" % font)
system_face = font.split(",")[0]
for key in ("CommentBegin", "CommentEnd", "PreserveFileCase"):
    t.check(not ini.has_option("Options", key), "%s is not written at close" % key)

# NormalView: six values give that font (width and point size 0); seven give
# the system font; eight are kept; garbage and a long face give the system
# font or a cut face.
for value, expect in (("Courier New,-13,0,400,0,49", "Courier New,-13,0,400,0,49,0,0"),
                      ("Courier New,-13,0,400,0,49,7", None),
                      ("Courier New,-13,0,700,0,49,8,100", "Courier New,-13,0,700,0,49,8,100"),
                      ("garbage", None),
                      ("F" * 40 + ",-12,0,400,0,0", "F" * 31 + ",-12,0,400,0,0,0,0")):
    t.set_ini("[Fonts]\nNormalView=%s\n" % value)
    p = t.start()
    t.frame()
    t.close(p)
    got = t.ini_value("Fonts", "NormalView") or ""
    if expect:
        t.check(got == expect, "NormalView %r is written back as %r (%r)" % (value[:45], expect[:45], got[:45]))
    else:
        t.check(got.split(",")[0] == system_face and len(got.split(",")) == 8,
                "NormalView %r gives the system font (%r)" % (value, got))

# Colours: CHANGED_LINES 0,65535 is black on yellow; FILE1_LINES on the label.
# The frame's place comes from FrameCoordinates and goes back at close.
t.set_ini("[Colours]\nCHANGED_LINES=0,65535\nFILE1_LINES=16711680,65280\nADDED_LINES=oops\n"
          "DELETED_LINES=99999999999,5\n[General]\nFrameCoordinates=100,60,900,700\n")
p = t.start("a.txt", "b.txt")
t.frame()
t.child()
t.check(d.rect("$f") == (100, 60, 900, 700), "the frame takes FrameCoordinates: %r" % (d.rect("$f"),))
d.step("wait 300")
shot = t.s.shot("colours")
x, y, w, h = d.client("$c.105")
row = int(d.value("send $c.105 LB_GETITEMHEIGHT"))
t.check(shot.pixel(x + w - 4, y + row + row // 2) == (255, 255, 0), "a changed row on yellow")
t.check(shot.pixel(x + w - 4, y + row // 2) == (255, 255, 255), "a common row on white")
lx, ly, lw, lh = d.client("$c.108")
colours = shot.colours(lx, ly, lw, lh)
t.check((0, 255, 0) in colours and (0, 0, 255) in colours, "label 1 in FILE1_LINES' colours: %r" % list(colours)[:6])
t.close(p)
ini = t.ini()
t.check(ini.get("General", "FrameCoordinates") == "100,60,900,700", "the place goes back at close")
t.check(ini.get("Colours", "ADDED_LINES") == "0,65280", "a colour without a comma is absent: the default")
t.check(ini.get("Colours", "DELETED_LINES") == "16777215,5", "a colour beyond 24 bits is cut")

# 0,0,10000,10000 on the smaller screen, and damaged coordinates: 4/5, centred.
for coords in ("0,0,10000,10000", "a,b,,", "1" * 1000):
    t.set_ini("[General]\nFrameCoordinates=%s\n" % coords)
    p = t.start()
    t.frame()
    t.check(d.rect("$f") == (128, 102, 1024, 819), "FrameCoordinates %r: 4/5, centred" % coords[:20])
    t.close(p)

# The view settings: a new comparison opens as they say, and they go back.
t.set_ini("[View]\nView=0\nLineNumbers=0\nCommonLines=0\n")
p = t.start("a.txt", "b.txt")
t.frame()
t.child()
t.check("hidden" in d.value("state $c.106") and "visible" in d.value("state $c.105"), "View=0 shows file 1 only")
t.check(d.value("count $c.105") == "2", "CommonLines=0 shows the differences only (a change and a filler)")
t.check(d.value("menu $f 1115").startswith("enabled checked"), "Diffs Only is checked")
t.check(not d.value("menu $f 1108").startswith("enabled checked"), "Line Numbers is not")
d.step("command $f 1111")
# A second window set to File 2; activating the first again copies its
# settings (Both) back into the frame, which writes them at close.
t.compare("a.txt", "b.txt")
d.step('find c2 parent=$f class=ZEB_DIFFKID id=65281')
d.step("command $f 1110")
d.step("sync $f")
d.step("post $f.0 WM_MDIACTIVATE $c")
d.step("sync $f")
t.check(d.value("menu $f 1111").startswith("enabled checked"), "the first window is active again, in Both")
t.close(p)
ini = t.ini()
t.check((ini.get("View", "View"), ini.get("View", "LineNumbers"), ini.get("View", "CommonLines")) == ("3", "0", "0"),
        "the view settings of the window active last go back")
t.finish()
