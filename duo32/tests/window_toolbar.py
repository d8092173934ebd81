#!/usr/bin/env python3
"""duo32's tool bar under Xvfb: buttons that follow the enablers (disabled
cels, the frame's view drawn down, Merge latched), and the delayed tool tip
(its text, its delay, its place, its colours), with the pointer moved by
xdotool."""
import time

from duowin import Duo

t = Duo()
d = t.d
t.write("a.txt", ["one", "two", "three"])
t.write("b.txt", ["one", "TWO", "three"])

# Positions of the eleven: 40-pixel buttons from x 2, separators of 6.
X = {}
x = 2
for pos, cmd in enumerate([1100, 1106, 1105, 1116, None, 1109, 1110, 1111, 1114, None, 668]):
    if cmd is None:
        x += 6
        continue
    X[cmd] = x
    x += 40

p = t.start()
t.frame()
d.step("activate $f")
d.step("wait 500")
# The tool bar is the frame's gadget window.
d.step("find bar parent=$f class=OwlGadgetWindow")
bx, by, bw, bh = d.client("$bar")
shot = t.s.shot("no-comparison")
face = shot.pixel(bx + 1, by + 1)


def glyph(shot, cmd, down=False):
    """The colours of a button's glyph area, with their counts."""
    o = 4 + (1 if down else 0)
    return shot.colours(bx + X[cmd] + o, by + 2 + o, 32, 32)


def face_grid(shot, cmd, down=False):
    """Whether every other pixel of every other row of the glyph is the face."""
    o = 4 + (1 if down else 0)
    return all(shot.pixel(bx + X[cmd] + o + gx, by + 2 + o + gy) == face for gy in range(0, 32, 2)
               for gx in range(0, 32, 2))


t.check(all(face_grid(shot, c) for c in (1109, 1110, 1114)), "with no comparison the view buttons are disabled")
t.check(face_grid(shot, 1111, down=True), "the frame's view (Both) too")
edge = shot.pixel(bx + X[1111] + 1, by + 2 + 1), shot.pixel(bx + X[1109] + 1, by + 2 + 1)
t.check(edge[0] != edge[1], "and the frame's view button is drawn down: %r" % (edge,))
t.check(not face_grid(shot, 1100), "Compare is enabled")

# A comparison in merge mode: the view buttons come alive, Merge latches.
t.compare("a.txt", "b.txt")
t.child()
t.command(1105)
d.step("wait 500")
shot = t.s.shot("merge-latched")
t.check(not face_grid(shot, 1109), "with a comparison the view buttons are enabled")
merge = glyph(shot, 1105, down=True)
white = (255, 255, 255)
t.check(merge.get(face, 0) > 20 and merge.get(white, 0) > 20, "the latched Merge button's background is dithered")
t.check(len(set(merge) - {face, white}) >= 2, "and its glyph keeps its colours: %r" % sorted(merge)[:6])

# The tip: after the delay, at the pointer, with the string's text.
d.step("find tip class=ZEB_ToolTips hidden")
sx, sy = map(int, d.value("point $bar %d 20" % (X[1100] + 20)).split())
cy = int(d.value("metric 14"))  # SM_CYCURSOR
d.step("activate $f")
t.s.xdo("mousemove", str(sx), str(sy))
t0 = time.time()
seen = None
while time.time() - t0 < 5:
    if "visible" in d.value("state $tip"):
        seen = time.time() - t0
        break
    time.sleep(0.03)
t.check(seen is not None and 0.3 <= seen <= 2.5, "the tip shows after the delay (%s s)" % seen)
t.check(d.value("text $tip") == "Compare", "its caption is the string's tip: %r" % d.value("text $tip"))
rx, ry, rw, rh = d.rect("$tip")
t.check((rx, ry) == (sx - 2, sy + cy // 2), "at (x - 2, y + SM_CYCURSOR/2): %r" % ((rx, ry),))
shot = t.s.shot("tip")
t.check(shot.pixel(rx + 3, ry + 1) == (255, 255, 128), "the body is light yellow")
# The shadow ANDs what lies under the tip with grey, every other pixel.
dark = lambda colours: any(max(c) <= 128 for c in colours)
strip = shot.colours(rx + rw - 4, ry + 3, 2, rh - 6)
t.check(dark(strip), "with a grey shadow at the right: %r" % list(strip)[:4])
below = shot.colours(rx + 3, ry + rh - 4, rw - 6, 2)
t.check(dark(below), "and below: %r" % list(below)[:4])

# Over Merge the text changes after the delay; off the bar it goes.
sx2, _ = map(int, d.value("point $bar %d 20" % (X[1105] + 20)).split())
t.s.xdo("mousemove", str(sx2), str(sy))
time.sleep(1.0)
t.check(d.value("text $tip") == "Merge" and "visible" in d.value("state $tip"), "over Merge the tip reads Merge")
# Over the separator after Print (no tip of its own) none is shown.
sep, _ = map(int, d.value("point $bar %d 20" % (X[1116] + 40 + 3)).split())
t.s.xdo("mousemove", str(sep), str(sy))
time.sleep(0.5)
t.check("hidden" in d.value("state $tip"), "over a separator no tip names the button left")
t.s.xdo("mousemove", str(sx2), str(sy))
time.sleep(1.0)
fx, fy = map(int, d.value("point $c.105 200 100").split())
t.s.xdo("mousemove", str(fx), str(fy))
time.sleep(0.5)
t.check("hidden" in d.value("state $tip"), "leaving the bar hides the tip")
t.s.xdo("mousemove", str(sx), str(sy))
time.sleep(1.0)
t.check("visible" in d.value("state $tip"), "back over Compare it shows again")
d.step("mouse $bar %d 20 down" % (X[1111] + 20))
t.check("hidden" in d.value("state $tip"), "a press hides it")
d.step("mouse $bar %d 20 move" % (X[1105] + 20))
time.sleep(1.0)
t.check("hidden" in d.value("state $tip"), "no tip while a button holds the mouse")
d.step("mouse $bar %d 20 move" % (X[1111] + 20))
d.step("mouse $bar %d 20 up" % (X[1111] + 20))

# System colour changes rebuild the cels (a tip showing); the program goes
# on and holds no more GDI objects than before.
t.s.xdo("mousemove", str(sx), str(sy))
time.sleep(1.0)
# A few changes first, and the repaints they cause done before each count
# (what a first paint makes once stays).
for _ in range(10):
    d.step("post $f WM_SYSCOLORCHANGE")
d.step("sync $f")
d.step("wait 500")
gdi = int(d.value("gdi $f"))
for _ in range(100):
    d.step("post $f WM_SYSCOLORCHANGE")
d.step("sync $f")
d.step("wait 500")
t.check("visible" in d.value("state $f"), "100 system colour changes later the frame is there")
after = int(d.value("gdi $f"))
t.check(after <= gdi, "and its GDI handles stay flat: high-water %d, then %d" % (gdi, after))
d.step("command $f 1105")
t.close(p)
t.finish()
