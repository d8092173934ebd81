#!/usr/bin/env python3
"""The window-class layer under Xvfb, through its test program owltest:
command routing and enablers, MDI, the owner-drawn list measured inside its
own creation, windows deleted inside their handlers, dialog transfer and a
validator, menu hints, tool-bar buttons on a screenshot, printing into a
metafile, exceptions from handlers and the exit status."""
import os, sys

import winharness as wh

NAME = os.environ.get("ZEB_TEST_NAME", "owl.window")
problems = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what, flush=True)
    if not cond:
        problems.append(what)


LB_GETITEMHEIGHT = 0x01A1
FACE, HIGHLIGHT, RED = None, None, (255, 0, 0)

with wh.Session(NAME) as s:
    d = s.driver()
    d.step(r"start dir=%DIR% -- %BIN%\owltest.exe")
    d.step('find f class=OwlWindow title="Owl Test"')

    def status():
        return d.value("text $f.502").split("\t")[0]

    def command(n):
        d.step("command $f %d" % n)
        d.step("sync $f")

    def menu(n):
        return d.value("menu $f %d" % n)

    # Routing with no child: the application's command, the frame's, commands
    # nobody handles, an enabler that refuses, one that checks and renames.
    check(menu(201).startswith("enabled"), "a command only the application handles is enabled")
    check(menu(203).startswith("disabled"), "a command only a (missing) control handles is disabled")
    check(menu(204).startswith("disabled"), "a command nobody handles is disabled")
    check(menu(205).startswith("disabled"), "an enabler disables a handled command")
    check(menu(206) == "enabled checked Ticked &Item", "an enabler checks and renames: %r" % menu(206))
    check(menu(24361).startswith("disabled"), "MDI commands are disabled without children")
    check(menu(24310).startswith("enabled"), "Exit is enabled")
    command(201)
    check(status() == "application", "the application runs its command")
    command(202)
    check(status() == "shared:frame", "without a child the frame runs the shared command")

    # Two children, the second through the accelerator.
    command(101)
    d.step("activate $f")
    d.step("input ctrl+n")
    d.step("sync $f")
    d.step('find c1 parent=$f class=OwlMdiChild title="Child 1"')
    d.step('find c2 parent=$f class=OwlMdiChild title="Child 2"')
    check(menu(24361).startswith("enabled"), "MDI commands are enabled with children")
    window_menu = d.step("menu $f")
    check(any("Child 1" in l for l in window_menu) and any("Child 2" in l for l in window_menu),
          "the Window menu lists the children")
    command(202)
    check(status() == "shared:child", "the active child runs the shared command before the frame")

    # The owner-drawn list was measured inside its own CreateWindowEx, with
    # the object already bound to its window.
    check(d.value("text $c2.13") == "measured in create: 1 bound: 1", "measured inside creation, bound")
    check(d.value("send $c2.10 %d" % LB_GETITEMHEIGHT) == "23", "the measured item height holds")

    # The focused control answers first; its own notification is reflected to it.
    d.step("click $c2.12 5 5")
    d.step("sync $f")
    check(status() == "list selection 0", "a control's notification reaches its object: %r" % status())
    check(menu(203).startswith("enabled"), "the focused control's command is enabled")
    command(203)
    check(status() == "focused:list", "the focused control runs the command first")

    # A button deleted during its own click notification; a child that
    # destroys itself inside its handler.
    d.step("press $c2 11")
    d.step("sync $f")
    check(status() == "button removed", "the parent deletes the button inside its notification")
    err = d.step("text $c2.11", check=False)
    check(isinstance(err, wh.StepFailed), "the button is gone")
    command(207)
    check(status() == "child deleted", "a child destroyed in its own handler is deleted afterwards: %r" % status())
    d.step("gone $c2")

    # Tile, cascade, close all.
    command(101)
    d.step('find c3 parent=$f class=OwlMdiChild title="Child 3"')
    command(24362)
    a, b = d.rect("$c1"), d.rect("$c3")
    check(a[1] == b[1] and a[0] != b[0], "tiled children stand side by side: %r %r" % (a, b))
    command(24361)
    a, b = d.rect("$c1"), d.rect("$c3")
    check(a[0] != b[0] and a[1] != b[1], "cascaded children are offset: %r %r" % (a, b))
    command(24365)
    d.step("gone $c1")
    d.step("gone $c3")
    check(menu(24361).startswith("disabled"), "Close All leaves no child")

    # The dialog: transfer in, a refused keystroke, transfer out, and back.
    command(102)
    vals = d.step('box dlg title="Test Dialog"')
    check(d.step("list $dlg.211") == ["one", "two"], "the combo box gets the strings")
    check(d.value("text $dlg.211") == "two", "and the selection")
    check("checked=1" in d.value("state $dlg.212"), "the check box gets its state")
    check(d.value("text $dlg.213") == "42", "the edit gets its text")
    d.step("click $dlg.213 -2 5")
    d.step("sync $dlg")
    d.step("key $dlg.213 End")
    d.step("char $dlg.213 x")
    d.step("sync $dlg")
    check(d.value("text $dlg.213") == "42", "the validator refuses a letter")
    d.step("char $dlg.213 7")
    d.step("sync $dlg")
    check(d.value("text $dlg.213") == "427", "and takes a digit")
    d.step('settext $dlg.211 three')
    d.step("press $dlg 212")
    d.step("press $dlg OK")
    d.step("gone $dlg")
    d.step("sync $f")
    check(status() == "dialog 1: three|0|427|2", "the data comes out at OK: %r" % status())
    command(102)
    d.step('box dlg2 title="Test Dialog"')
    check(d.value("text $dlg2.211") == "three", "the edit text goes back in")
    check("checked=0" in d.value("state $dlg2.212"), "so does the check box")
    d.step('settext $dlg2.213 ""')
    d.step("press $dlg2 OK")
    box = d.step("box warn title=\"Test Dialog\" text~=Digits")
    d.step("press $warn OK")
    d.step("gone $warn")
    check("visible" in d.value("state $dlg2"), "an invalid field keeps the dialog open")
    d.step("press $dlg2 Cancel")
    d.step("gone $dlg2")
    d.step("sync $f")
    check(status() == "dialog 2: three|0|427|2", "Cancel transfers nothing: %r" % status())

    command(103)
    check(status() == "missing -1", "a missing template is a clear failure: %r" % status())

    command(104)
    check(status() == "printed 3: Page 1 Page 2 Page 3", "three pages into a metafile: %r" % status())

    # Menu hints in the status bar, cleared when the menu closes.
    d.step("send $f WM_MENUSELECT 101 1")
    check(status() == "Opens a new child window.", "a menu hint: %r" % status())
    d.step("send $f WM_MENUSELECT 0xFFFF0000 0")
    check(status() == "", "the hint goes when the menu closes")

    # Tool-bar buttons: enabled, disabled (nobody handles it), latched (its
    # enabler checks it), no glyph (blank).
    d.step("wait 300")
    x, y, w, h = d.client("$f.501")
    shot = s.shot("toolbar")
    face = shot.pixel(x + 1, y + 1)

    def cell(i):
        left = x + 2 + i * 24 + (6 if i >= 2 else 0)
        return shot.colours(left + 2, y + 4, 20, 18)

    b0, b1, b2, b3 = cell(0), cell(1), cell(2), cell(3)
    check(RED in b0, "the enabled button shows its glyph")
    check(RED not in b1 and len(b1) >= 2, "the disabled button shows the disabled cel: %r" % b1)
    check(RED in b2 and (255, 255, 255) in b2 and b2.get(face, 0) > 20, "the latched button's face is dithered")
    check(RED not in b3, "a button without a glyph is blank")
    d.step("mouse $f.501 %d 12" % (2 + 12))
    d.step("sync $f")
    check(status() == "tool", "a click on the button sends its command")
    d.step("mouse $f.501 %d 12" % (2 + 2 * 24 + 6 + 12))
    d.step("sync $f")
    d.step("wait 300")
    check(status() == "unlatched", "the latched button's command")
    shot = s.shot("unlatched")
    x2 = x + 2 + 2 * 24 + 6
    check((255, 255, 255) not in shot.colours(x2 + 4, y + 6, 16, 14), "after it the button is up")
    check(d.value("text $f.502") == "unlatched\tready", "the status bar's text joins its panes by a tab")
    # A press shows the button's hint; a press that loses the capture ends:
    # no button held, no command, no hint left.
    d.step("mouse $f.501 14 12 down")
    check(status() == "The tool button.", "a pressed button's hint: %r" % status())
    d.step("post $f.501 WM_CANCELMODE")
    d.step("sync $f")
    shot = s.shot("cancelled")
    d.step("mouse $f.501 14 12 up")
    d.step("sync $f")
    check(status() == "", "a cancelled press sends nothing and clears its hint: %r" % status())
    check(shot.pixel(x + 3, y + 3) == shot.pixel(x + 2 + 24 + 3, y + 3), "the cancelled button is drawn up")

    # Printing with no printer shows the error.
    command(105)
    vals = d.step("box perr")
    print("| printer box:", vals, flush=True)
    check(any("rint" in v for v in vals), "no printer: a box says so")
    d.step("press $perr OK")
    d.step("gone $perr")
    d.step("sync $f")
    check(status() == "print failed", "and printing fails: %r" % status())

    # An exception in a handler reaches OwlMain through the message loop.
    d.step("command $f 208")
    vals = d.step('box ex title="Owl Test exception"')
    check("thrown" in vals, "the exception's text: %r" % vals)
    d.step("press $ex OK")
    check(d.value("exit") == "3", "the program ends with OwlMain's status")

    # Exit through the menu command: status 0.
    d.step(r"start name=two dir=%DIR% -- %BIN%\owltest.exe")
    d.step('find g proc=two class=OwlWindow title="Owl Test"')
    d.step("command $g 24310")
    check(d.value("exit two") == "0", "Exit ends the program with status 0")

sys.exit(1 if problems else 0)
