#!/usr/bin/env python3
"""duo32's merge, saving and printing under Xvfb: the Edit menu's merge
items, round trips of All File 1/2 Blocks through Save Merge, clicks on the
panes, the Delete key, Edit Block, the questions before a merge is lost,
saving differences, printing without a printer, and the split bar."""
import winharness as wh
from duowin import Duo

t = Duo()
d = t.d
a = ["common 1", "old 2", "common 3", "common 4", "gone 5", "common 6", "common 7"]
b = ["common 1", "new 2", "common 3", "common 4", "common 6", "added", "common 7"]
t.write("a.txt", a, crlf=True)
t.write("b.txt", b, crlf=True)
CRLF = lambda lines: "".join(l + "\r\n" for l in lines).encode()


def save_dialog(path):
    """Answers the old-style save dialog with a full path."""
    vals = d.step("box sv")
    d.step("settext $sv.1152 '%s'" % path)
    d.step("press $sv 1")
    d.step("gone $sv")
    d.step("sync $f")
    return vals


def merge_rows():
    return int(d.value("count $c.112"))


p = t.start("a.txt", "b.txt")
t.frame()
t.child()
n = int(d.value("count $c.111"))

# Merge on: the merge list and the Edit menu's six items, once.
t.command(1105)
d.step("find ml parent=$c id=112")
t.check(merge_rows() == 5 + 3, "the merge starts as the common lines and three markers: %d" % merge_rows())
edit = [l for l in d.step("menu $f") if l.strip().split(" ")[0] in ("1119", "1120", "1072", "1073", "1074", "1075")]
t.check(len(edit) == 6, "the Edit menu gets the six merge items: %r" % edit)
t.check(d.value("menu $f 1106") == "enabled Save Merge &As...", "Save reads Save Merge")
for _ in range(3):
    d.step("post $f.0 WM_MDIACTIVATE $c")
    d.step("sync $f")
edit = [l for l in d.step("menu $f") if l.strip().startswith("1119")]
t.check(len(edit) == 1, "activating again adds them no more")
# Another comparison window, not merging: its activation takes the items
# away; the merging window's brings them back, once; closing it ends them.
t.compare("a.txt", "b.txt")
d.step("sync $f")
d.step("find c2 parent=$f class=ZEB_DIFFKID title=\"a.txt : b.txt\" id=65281")
merge_items = lambda: [l for l in d.step("menu $f") if l.strip().split(" ")[0] in ("1119", "1075")]
t.check(merge_items() == [], "the other window's activation removes the merge items")
d.step("post $f.0 WM_MDIACTIVATE $c")
d.step("sync $f")
t.check(len(merge_items()) == 2, "the merging window's activation brings them back once")
d.step("post $c2 WM_CLOSE")
d.step("gone $c2")
d.step("sync $f")
t.check(len(merge_items()) == 2, "closing the other window leaves the merging one's items")

# All File 2 Blocks + Save Merge give file 2; All File 1 Blocks file 1; no block the commons.
t.command(1120)
t.command(1106)
vals = save_dialog(t.win("m2.txt"))
t.check("Save Merged File As" in vals, "the save dialog is titled Save Merged File As")
t.check(t.read("m2.txt") == CRLF(b), "All File 2 Blocks saves file 2 byte for byte: %r" % t.read("m2.txt"))
t.command(1119)
t.command(1106)
save_dialog(t.win("m1.txt"))
t.check(t.read("m1.txt") == CRLF(a), "All File 1 Blocks saves file 1")
for hunk in range(3):
    d.step("send $c.107 CB_SETCURSEL %d" % hunk)
    d.step("command $c 107 9 $c.107")  # CBN_SELENDOK
    t.command(1075)
t.command(1106)
save_dialog(t.win("m0.txt"))
t.check(t.read("m0.txt") == CRLF([l for l in a if l.startswith("common")]), "no block taken saves the commons")

# A click on a file-2 hunk line takes that block; Ctrl adds file 1's above it;
# Delete on the file-2 row removes it; a click on a filler clears the hunk.
row = int(d.value("send $c.105 LB_GETITEMHEIGHT"))
d.step("send $c.107 CB_SETCURSEL 0")
d.step("command $c 107 9 $c.107")
d.step("sync $f")
d.step("click $c.106 30 %d" % (row + row // 2))
d.step("sync $f")
marker = int(d.value("sel $c.112"))
t.check(marker == 1, "the merge list shows the hunk's marker: %d" % marker)
d.step("activate $f")
t.xclick("$c.105", 30, row + row // 2, "ctrl")
d.step("wait 300")
d.step("sync $f")
t.check(merge_rows() == 8 + 2, "Ctrl adds the file-1 block: %d rows" % merge_rows())
d.step("send $ml LB_SETCURSEL 3")
d.step("key $ml Delete")
d.step("sync $f")
t.check(merge_rows() == 9, "Delete removes the file-2 row and keeps file 1's")
d.step("command $f 24323")  # no Copy in merge mode: nothing happens
d.step("key $c.105 Down")  # a selection moved by the keyboard changes no block
d.step("sync $f")
t.check(merge_rows() == 9, "the keyboard changes no block")

# Edit Block: two edited lines; taking a block then asks, and No keeps them.
d.step("send $ml LB_SETCURSEL 1")
d.step("command $c 112 2 $ml")  # LBN_DBLCLK
vals = d.step('box eb title="Edit Block"')
d.step('settext $eb.101 "x\\r\\ny"')
d.step("press $eb OK")
d.step("gone $eb")
d.step("sync $f")
t.check(merge_rows() == 5 + 3 + 2, "Edit Block gives two edited lines: %d rows" % merge_rows())
t.command(1073)
vals = d.step("box q")
t.check(any("Replace Edited block?" in v for v in vals), "taking a block asks before edited lines go")
d.step("press $q No")
d.step("gone $q")
d.step("sync $f")
t.check(merge_rows() == 10, "No keeps the edited lines")
t.command(1075)
t.check(merge_rows() == 10, "Remove Selected Blocks keeps edited lines (and asks nothing)")

# Closing a modified merge: a failed save keeps the window, No discards.
d.step("post $c WM_CLOSE")
vals = d.step("box q")
t.check(any("has been modified" in v for v in vals), "closing asks to save the merge")
d.step("press $q Yes")
d.step("hold '%s'" % t.win("locked.txt"))
save_dialog(t.win("locked.txt"))
vals = d.step("box w")
t.check(any("File open failed" in v for v in vals), "a failed save says so: %r" % vals)
d.step("press $w OK")
d.step("gone $w")
t.check("visible" in d.value("state $c"), "and the window stays")
d.step("release '%s'" % t.win("locked.txt"))
d.step("post $c WM_CLOSE")
d.step("box q")
d.step("press $q No")
d.step("gone $c")
t.check(True, "No discards the merge without asking again")

# Saving differences: view 3 asks for file 1's name, then file 2's; a
# cancelled first dialog opens no second.
d.step("command $f 24310")
t.check(d.value("exit %s" % p) == "0", "Exit with no merge left ends with 0")
p = t.start("a.txt", "b.txt")
t.frame()
t.child()
t.command(1106)
vals = d.step("box sv")
t.check("Save File 1 Differences As" in vals, "view 3 first saves file 1's differences")
d.step("press $sv Cancel")
d.step("gone $sv")
d.step("wait 300")
t.check(len([l for l in d.step("tree") if "#32770" in l]) == 0, "a cancelled first dialog opens no second")
t.command(1106)
save_dialog(t.win("d1.txt"))
vals = d.step("box sv")
t.check("Save File 2 Differences As" in vals, "then file 2's")
d.step("settext $sv.1152 '%s'" % t.win("d2.txt"))
d.step("press $sv 1")
d.step("gone $sv")
d.step("sync $f")
t.check(b"BEGINS" in (t.read("d1.txt") or b"") and b"new 2" in (t.read("d2.txt") or b""),
        "both files are written")
# A first file that cannot be written: the warning names it, and no second
# dialog follows.
d.step("hold '%s'" % t.win("busy.txt"))
t.command(1106)
save_dialog(t.win("busy.txt"))
vals = d.step("box w")
t.check(any("busy.txt" in v for v in vals), "a failed save names the file: %r" % vals)
d.step("press $w OK")
d.step("gone $w")
d.step("wait 300")
t.check(len([l for l in d.step("tree") if "#32770" in l]) == 0, "and offers no second save")
d.step("release '%s'" % t.win("busy.txt"))

# Printing with no printer shows the platform's error.
t.command(1116)
vals = d.step("box pe")
t.check(any("rinter" in v for v in vals), "no printer: %r" % vals)
d.step("press $pe OK")
d.step("gone $pe")

# The split bar: a drag from synthesised mouse messages moves the boundary
# and frees the pointer's clip; a drag that loses the capture ends too.
t.command(1105)
d.step("find sb parent=$c id=104")
before = d.client("$c.105")[3]
d.step("click $sb 50 2 down")
d.step("sync $f")
clip = d.value("cursor clip")
d.step("click $sb 50 -60 move")
d.step("click $sb 50 -60 up")
d.step("sync $f")
after = d.client("$c.105")[3]
t.check(after < before - 40, "the drag moves the panes' boundary: %d to %d" % (before, after))
t.check(clip != d.value("cursor clip"), "the pointer was confined during the drag and is free after it")
d.step("click $sb 50 2 down")
d.step("post $sb WM_CANCELMODE")
d.step("sync $f")
t.check(d.value("cursor clip").split()[2:] == ["1280", "1024"], "a cancelled drag frees the pointer")
d.step("click $sb 50 2 up")

# Shift takes the clicked side for every hunk; with Ctrl as well, only that.
d.step("activate $f")
t.xclick("$c.106", 30, row + row // 2, "shift")
d.step("wait 300")
t.command(1106)
save_dialog(t.win("m3.txt"))
t.check(t.read("m3.txt") == CRLF(b), "Shift-click on file 2: every hunk takes file 2")
t.xclick("$c.105", 30, row + row // 2, "shift", "ctrl")
d.step("wait 300")
t.command(1106)
save_dialog(t.win("m4.txt"))
t.check(t.read("m4.txt") == CRLF(a), "Shift+Ctrl on file 1: every hunk takes file 1, nothing added")

# Closing a modified merge and answering Yes saves it, then the window goes.
t.command(1120)
d.step("post $c WM_CLOSE")
vals = d.step("box q")
t.check(any("has been modified" in v for v in vals), "closing the changed merge asks")
d.step("press $q Yes")
vals = save_dialog(t.win("m5.txt"))
t.check("Save Merged File As" in vals, "Yes opens the merge's save dialog")
d.step("gone $c")
t.check(t.read("m5.txt") == CRLF(b), "and the merge is saved before the window closes")
t.close(p)
t.finish()
