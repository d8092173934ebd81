#!/usr/bin/env python3
"""quavw's main window under the window driver: the settings file, the
title, the save prompt and the file dialogs, the confirmation box, the
menus, and hostile inputs.

  mainwin_test.py PART
"""
import os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402
from qwin import run_parts, check, hook, until, write, read  # noqa: E402

HOOK = "env=ZEB_TEST_HOOK=1"
_names = iter(range(1000))


def ini_path(s):
    return os.path.join(s.prefix, "drive_c", "windows", "quavw.ini")


def without_ini(s):
    """Removes quavw.ini; its path."""
    ini = ini_path(s)
    if os.path.exists(ini):
        os.unlink(ini)
    return ini


def start(d, args, extra=""):
    """Starts quavw in the test directory and finds its windows: $main and
    $con (the edit window). Answers the program's name."""
    name = "q%d" % next(_names)
    d.step("start name=%s dir='%%DIR%%' %s %s -- '%%BIN%%\\quavw.exe' %s" % (name, HOOK, extra, args))
    d.step("find main title~=Quav proc=%s timeout=20000" % name)
    d.step("find con class=ZEBWindowClass title=quav parent=$main")
    until(d, "$con", lambda h: h.values.get("idle") == "1", "the editor waiting for a key")
    return name


def typed(d, text):
    """Keys typed into the edit window; answers once the editor waits for
    the next key."""
    d.step('char $con "%s"' % text)
    d.step("sync $con")
    idle(d)


def idle(d):
    return until(d, "$con", lambda h: h.values.get("idle") == "1", "the editor idle")


def ended(d, name, status="0"):
    st = d.value("exit %s timeout=20000" % name)
    check(st == status, "%s ended with %s, not %s" % (name, st, status))


def alive(d, name):
    err = d.step("exit %s timeout=300" % name, check=False)
    check(isinstance(err, wh.StepFailed), "%s still runs" % name)


def quit_unchanged(d, name):
    d.step('char $con "q!\\r"')
    ended(d, name)


# ---------------------------------------------------------------------------


def settings(s, d):
    ini = without_ini(s)
    # Without quavw.ini: the system's position, the stock font, 25 x 80.
    name = start(d, "-e")
    h = hook(d, "$con")
    check((h.rows, h.cols) == (25, 80) and h.cell == (7, 12), "25 x 80 stock cells: %s %s" % (
        (h.rows, h.cols), h.cell), h)
    # A resize writes the four keys; a move alone writes nothing.
    d.step("place $main 40 30 700 500")
    until(d, "$con", lambda h: h.rows != 25, "the edit window resized")
    want = b"[Settings,0]\r\nXPos=40\r\nYPos=30\r\nWidth=700\r\nHeight=500\r\n"
    got = open(ini, "rb").read()
    check(got == want, "quavw.ini after a resize: %r" % got)
    d.step("place $main 90 80 700 500")
    d.step("sync $main")
    time.sleep(0.3)
    check(open(ini, "rb").read() == want, "a move wrote the file: %r" % open(ini, "rb").read())
    quit_unchanged(d, name)

    # With it: the window where the file says, the font it names.
    with open(ini, "wb") as f:
        f.write(b"[Settings,0]\r\nXPos=20\r\nYPos=10\r\nWidth=640\r\nHeight=480\r\n"
                b"[Font,0]\r\nName=Courier New\r\nSize=12\r\nPitchAndFamily=49\r\nCharSet=0\r\n"
                b"Weight=400\r\nOutPrecision=0\r\nClipPrecision=0\r\n")
    name = start(d, "-e")
    x, y, w, hh = d.rect("$main")
    check((x, y, w, hh) == (20, 10, 640, 480), "the window from quavw.ini: %s" % ((x, y, w, hh),))
    h = hook(d, "$con")
    check("Courier New" in h.values["font"] and h.cell[1] > 12, "a 12-point Courier New: %s %s" % (
        h.values["font"], h.cell), h)
    quit_unchanged(d, name)

    # Bad values, a 200-character face, missing sections: the defaults.
    for text in (b"[Settings,0]\r\nXPos=99999999999\r\nYPos=-5\r\nWidth=abc\r\nHeight=-400\r\n"
                 b"[Font,0]\r\nName=" + b"F" * 200 + b"\r\nSize=99999\r\nWeight=-3\r\nCharSet=x\r\n",
                 b"[Other]\r\nx=1\r\n",
                 b"[Font,0]\r\nSize=\r\nName=\r\n"):
        with open(ini, "wb") as f:
            f.write(text)
        name = start(d, "-e")
        h = hook(d, "$con")
        check((h.rows, h.cols) == (25, 80) and h.cell == (7, 12), "defaults from %r: %s %s" % (
            text[:30], (h.rows, h.cols), h.cell), h)
        quit_unchanged(d, name)

    # Without the font file (a copy of the program alone) a box says so and
    # the editor goes on with the stock font.
    alone = os.path.join(s.workdir, "alone")
    os.makedirs(alone)
    with open(os.path.join(s.build, "bin", "quavw.exe"), "rb") as f, open(os.path.join(alone, "quavw.exe"), "wb") as g:
        g.write(f.read())
    d.step("start name=alone dir='%DIR%' " + HOOK + " -- '%DIR%\\alone\\quavw.exe' -e")
    box = d.step("box nofont text~=ZEB timeout=20000")
    check(any("Can not register ZEB Font" in v for v in box), "the font box: %s" % box)
    d.step("press $nofont OK")
    d.step("find main title~=Quav proc=alone timeout=20000")
    d.step("find con class=ZEBWindowClass title=quav parent=$main")
    h = until(d, "$con", lambda h: h.values.get("idle") == "1", "the editor without its font")
    check(h.values["fontfile"] == "0", "no font file", h)
    d.step('char $con "q\\r"')
    ended(d, "alone")


def title(s, d):
    write(s, "a.c", b"int a;\n")
    write(s, "b.c", b"int b;\n")
    name = start(d, "-e a.c")
    h = hook(d, "$con")
    check(h.values["title"] == "Quav for Windows - [a.c]", "title %r" % h.values["title"])
    check(h.values["menus"] == "0 0 0 0 0" and h.values["bar"] == "0", "menus and bar grey in line mode", h)
    typed(d, "e b.c\\r")
    h = until(d, "$con", lambda h: h.values["title"].endswith("[b.c]"), "the second file's title")
    check(h.values["title"] == "Quav for Windows - [b.c]", "title %r" % h.values["title"])
    d.step("command $main 257")
    h = until(d, "$con", lambda h: h.values["title"].endswith("[No File]"), "New's title")
    check(h.values["title"] == "Quav for Windows - [No File]" and h.values["file_name"] == "", "after New", h)
    # ^Z minimises in line mode and the editor goes on.
    typed(d, "\\x1a")
    st = d.value("state $main")
    check("minimised" in st, "^Z minimises: %s" % st)
    d.step("post $main WM_SYSCOMMAND 0xF120")
    # Help goes to WinHelp with the program's own help file; the file is
    # absent, and Wine's help viewer says so in a box of its own.
    d.step("command $main 500")
    d.step("find helperr title=ERROR any timeout=20000")
    d.step("post $helperr WM_CLOSE")
    h = until(d, "$con", lambda h: h.values["help"], "the help call")
    check(h.values["help"].endswith("\\quavw.hlp 3"), "help %r" % h.values["help"])
    # Ids that are no command do nothing.
    for i in (0, 261, 9999, 65535):
        d.step("command $main %d" % i)
    d.step("sync $main")
    quit_unchanged(d, name)


def prompts(s, d):
    # Exit with changes: Cancel runs on, No quits with the file unchanged.
    write(s, "a.txt", b"one\r\ntwo\r\n")
    name = start(d, "-e a.txt")
    typed(d, "1d\\r")
    d.step("post $main WM_CLOSE")
    box = d.step("box ask title='Quav for Windows'")
    check("'a.txt' has changed.  Save changes?" in box, "the save prompt: %s" % box)
    d.step("press $ask Cancel")
    idle(d)
    alive(d, name)
    d.step("post $main WM_CLOSE")
    d.step("box ask title='Quav for Windows'")
    d.step("press $ask No")
    ended(d, name)
    check(read(s, "a.txt") == b"one\r\ntwo\r\n", "No left the file")

    # Yes writes first.
    name = start(d, "-e a.txt")
    typed(d, "1d\\r")
    d.step("post $main WM_CLOSE")
    d.step("box ask title='Quav for Windows'")
    d.step("press $ask Yes")
    ended(d, name)
    check(read(s, "a.txt") == b"two\r\n", "Yes wrote: %r" % read(s, "a.txt"))

    # Yes without a name opens Save As; cancelled, nothing is lost.
    name = start(d, "-e")
    typed(d, "a\\rkeep me\\r.\\r")
    d.step("post $main WM_CLOSE")
    box = d.step("box ask title='Quav for Windows'")
    check("'(Untitled)' has changed.  Save changes?" in box, "untitled: %s" % box)
    d.step("press $ask Yes")
    d.step("box saveas title~=Save")
    d.step("press $saveas Cancel")
    idle(d)
    alive(d, name)
    # A failing write under Exit keeps the editor.
    typed(d, "f nodir/x.txt\\r")
    d.step("post $main WM_CLOSE")
    d.step("box ask title='Quav for Windows'")
    d.step("press $ask Yes")
    d.step("box err title='QUAV for Windows'")
    d.step("press $err OK")
    idle(d)
    alive(d, name)
    d.step("post $main WM_CLOSE")
    d.step("box ask title='Quav for Windows'")
    d.step("press $ask No")
    ended(d, name)

    # Names with a blank and the characters the editor expands, written
    # exactly through Save As; over an existing file it asks first.
    for i, fname in enumerate(["a b.txt", "p%q.txt", "h#h.txt", "d$d.txt", "b[1].txt"]):
        name = start(d, "-e")
        typed(d, "a\\rline %d\\r.\\r" % i)
        d.step("command $main 260")
        d.step("box saveas title~=Save")
        d.step("settext $saveas.1148.1148.1148 '%%DIR%%\\%s'" % fname)
        d.step("press $saveas Save")
        idle(d)
        h = until(d, "$con", lambda h: h.values["change_count"] == "0", "the write of %s" % fname)
        check(os.path.exists(os.path.join(s.workdir, fname)), "%s written (%s)" % (fname, os.listdir(s.workdir)), h)
        check(read(s, fname) == b"line %d\r\n" % i, "%s bytes" % fname)
        quit_unchanged(d, name)
    name = start(d, "-e")
    typed(d, "a\\rnew text\\r.\\r")
    d.step("command $main 260")
    d.step("box saveas title~=Save")
    d.step("settext $saveas.1148.1148.1148 '%DIR%\\a.txt'")
    d.step("press $saveas Save")
    d.step("box over text~=exists")
    d.step("press $over Yes")
    until(d, "$con", lambda h: h.values["change_count"] == "0", "the write over a.txt")
    check(read(s, "a.txt") == b"new text\r\n", "Save As over a file: %r" % read(s, "a.txt"))
    quit_unchanged(d, name)

    # The substitute's confirmation: the text byte for byte, and Cancel.
    write(s, "c.txt", b"aaa xyz bbb\r\n" + b"0123456789" * 5 + b"xyz tail\r\n")
    name = start(d, "-e c.txt")
    d.step('char $con "%s/xyz/Q/c\\r"')
    box = d.step("box conf title='Quav for Windows'")
    check("Replace:\naaa  \u00bb xyz \u00ab  bbb" in box, "the confirmation: %s" % box)
    d.step("press $conf Yes")
    box = d.step("box conf title='Quav for Windows'")
    check("Replace:\n" + ("0123456789" * 5)[-35:] + " \u00bb xyz \u00ab  tail" in box, "the last 35: %s" % box)
    d.step("press $conf Cancel")
    idle(d)
    # Cancel ends the command there: the first replacement stays, the second
    # line is untouched, and u takes back the command as a whole.
    typed(d, "w\\r")
    check(read(s, "c.txt") == b"aaa Q bbb\r\n" + b"0123456789" * 5 + b"xyz tail\r\n",
          "after Cancel: %r" % read(s, "c.txt"))
    typed(d, "u\\r")
    typed(d, "w\\r")
    check(read(s, "c.txt") == b"aaa xyz bbb\r\n" + b"0123456789" * 5 + b"xyz tail\r\n",
          "u after Cancel: %r" % read(s, "c.txt"))
    quit_unchanged(d, name)

    # End of session: nothing to save answers at once; with changes Yes
    # writes before the session may end, then the end quits.
    name = start(d, "-e a.txt")
    check(d.value("send $main 0x11") == "1", "no changes, no question")
    typed(d, "1d\\r")
    d.step("post $main 0x11")
    d.step("box ask title='Quav for Windows'")
    d.step("press $ask Yes")
    d.step("sync $main")
    check(read(s, "a.txt") == b"", "the write at the end of the session: %r" % read(s, "a.txt"))
    d.step("post $main 0x16 1")
    ended(d, name)


def scrollbar(s, d):
    """The scroll bar's step and range: 70000 lines step 3 to 23333."""
    write(s, "long.txt", b"".join(b"%d\r\n" % i for i in range(70000)))
    name = start(d, "-e long.txt")
    h = hook(d, "$con")
    step, lo, hi, pos = (int(v) for v in h.values["scroll"].split())
    check((step, lo, hi) == (3, 1, 23333), "70000 lines: step %d range %d-%d" % (step, lo, hi), h)
    typed(d, "1,69000d\r")
    h = hook(d, "$con")
    check(h.values["scroll"].split()[:3] == ["1", "1", "1000"], "1000 lines: %s" % h.values["scroll"], h)
    quit_unchanged(d, name)


def bar_of(d):
    d.step("find combo class=ZEBCOMBOCLASS parent=$main")
    d.step("find bar class=Edit parent=$combo")


def prompt(d, key):
    """A prompt key typed in the edit window; answers once the bar shows it
    and has the focus."""
    d.step('char $con "%s"' % key)
    deadline = time.time() + 15
    while not (d.value("text $combo") == key and "focus" in d.value("state $bar")):
        if time.time() > deadline:
            raise AssertionError("the prompt %r did not come to the bar" % key)
        time.sleep(0.05)


def in_bar(d, text):
    """Keys typed in the command-line bar's edit control."""
    d.step('char $bar "%s"' % text)
    d.step("sync $bar")


def visual_bar(s, d):
    """The command-line bar of visual mode."""
    write(s, "v.txt", b"ax one\r\nbx two\r\ncx three\r\n")
    name = start(d, "v.txt")
    bar_of(d)
    h = hook(d, "$con")
    check(h.values["menus"] == "1 1 1 1 1" and h.values["bar"] == "1", "menus and bar on in visual mode", h)
    # ":" puts ":" into the bar; w and Return write; the history's top is :w.
    typed(d, "x")
    prompt(d, ":")
    in_bar(d, "w\\r")
    idle(d)
    check(read(s, "v.txt") == b"x one\r\nbx two\r\ncx three\r\n", "w from the bar: %r" % read(s, "v.txt"))
    check(d.step("list $combo combo")[0] == ":w", "the history top")
    check("focus" in d.value("state $con"), "the focus back in the edit window")
    # Backspacing over the ":" runs nothing.
    typed(d, "x")
    prompt(d, ":")
    in_bar(d, "\\x08")
    idle(d)
    check("focus" in d.value("state $con"), "back in the edit window after the erase")
    typed(d, ":w\\r")
    check(read(s, "v.txt") == b" one\r\nbx two\r\ncx three\r\n", "one change: %r" % read(s, "v.txt"))
    # ^V Tab and ^V Return in the bar; an abbreviation on a blank and on
    # Return; a 300-character command.
    prompt(d, ":")
    in_bar(d, "2s/x/\\x16\\t/\\r")
    idle(d)
    prompt(d, ":")
    in_bar(d, "ab teh the\\r")
    idle(d)
    prompt(d, ":")
    in_bar(d, "3s/x/teh /\\r")
    idle(d)
    prompt(d, ":")
    in_bar(d, "1s/one/teh/\\r")
    idle(d)
    prompt(d, ":")
    in_bar(d, "1s/the/" + "y" * 250 + "/|1s/" + "y" * 30 + "/" + "z" * 10 + "/\\r")
    idle(d)
    typed(d, ":w\\r")
    check(read(s, "v.txt") == b" " + b"z" * 10 + b"y" * 220 + b"\r\nb\t two\r\ncthe  three\r\n",
          "bar edits: %r" % read(s, "v.txt"))
    prompt(d, ":")
    in_bar(d, "2s/b/\\x16\\r/\\r")
    idle(d)
    typed(d, ":w\\r")
    check(read(s, "v.txt").split(b"\r\n")[1:3] == [b"", b"\t two"], "^V Return split the line: %r" % read(s, "v.txt"))
    # "//" searches again at once.
    typed(d, "1G")
    prompt(d, "/")
    in_bar(d, "two\\r")
    idle(d)
    typed(d, "1G")
    prompt(d, "/")
    in_bar(d, "/")
    h = idle(d)
    check(h.values["pane0"].split(":")[1] == "3", "// found the last pattern again: %s" % h.values["pane0"], h)
    # 2,000 characters typed in the bar, then ESC: nothing runs.
    prompt(d, ":")
    in_bar(d, "z" * 2000)
    in_bar(d, "\\x1b")
    idle(d)
    alive(d, name)
    d.step('char $con ":q!\\r"')
    ended(d, name)


def visual_modes(s, d):
    """Panes, the scroll bar, menus in visual mode, ^C and ^Z."""
    write(s, "m.txt", b"one\r\ntwo\r\n")
    name = start(d, "m.txt")
    d.step('char $con "i"')
    h = until(d, "$con", lambda h: h.values["pane1"] == "Insert", "Insert in the mode pane")
    check(h.values["input_mode"] == "1", "input mode", h)
    typed(d, "new\\x1b")
    h = until(d, "$con", lambda h: h.values["pane1"] == "Command", "Command after ESC")
    # Two messages in a row, joined by one blank.
    typed(d, ":f|f\\r")
    h = hook(d, "$con")
    one = h.values["pane2"]
    half = (len(one) - 1) // 2
    check(one.startswith('"m.txt"') and one[:half] == one[half + 1:] and one[half] == " ",
          "two messages joined by one blank: %r" % one, h)
    # The Save item is grey right after a write.
    typed(d, ":w\\r")
    check("disabled" in d.value("menu $main 259"), "Save grey after a write")
    # ^Z minimises in visual mode too.
    typed(d, "\\x1a")
    check("minimised" in d.value("state $main"), "^Z in visual mode")
    d.step("post $main WM_SYSCOMMAND 0xF120")
    d.step('char $con ":q\\r"')
    ended(d, name)

    # The scroll bar: Page Down moves a screen, the thumb lands on thumb x 4
    # in 100,000 lines.
    write(s, "n.txt", b"".join(b"line %d\r\n" % i for i in range(1, 100001)))
    name = start(d, "n.txt")
    h = hook(d, "$con")
    check(h.values["scroll"].split()[0] == "4", "100000 lines: step 4", h)
    d.step("post $con WM_VSCROLL 3")
    h = until(d, "$con", lambda h: h.row(0) != "line 1", "Page Down")
    check(h.row(0) in ("line %d" % (h.rows - 1), "line %d" % h.rows, "line %d" % (h.rows + 1)),
          "a screen further: %r" % h.row(0), h)
    d.step("post $con WM_VSCROLL %d" % (4 | (1000 << 16)))
    h = until(d, "$con", lambda h: h.values["pane0"].split(":")[1] == "4000", "the thumb's line")
    # A long global command: menus are refused meanwhile, ^C stops it.
    bar_of(d)
    prompt(d, ":")
    # The menu command and the ^C come in while the command runs (the
    # global command takes the window's messages every 100 lines).
    d.step('char $bar "g/line/s//LINE/\\r"')
    until(d, "$con", lambda h: h.values["busy"] == "1", "the global command under way")
    d.step("command $main 257")
    d.step("char $con \"\\x03\"")
    box = d.step("box intr title='QUAV for Windows' timeout=60000")
    check(any("Interrupt" in v for v in box), "the interrupt message: %s" % box)
    d.step("press $intr OK")
    h = idle(d)
    check(h.values["title"].endswith("[n.txt]"), "New was refused while the command ran", h)
    # The keyboard's ^C reaches the editor while its edit window is disabled.
    # On a loaded machine the command can end before the key is typed: then
    # the editor is idle with no box, and the command is given again.
    for attempt in range(3):
        d.step("activate $main")
        prompt(d, ":")
        d.step('char $bar "g/^/s/./&/g\\r"')
        until(d, "$con", lambda h: h.values["busy"] == "1", "the second global command under way")
        check("disabled" in d.value("state $con"), "the edit window disabled while busy")
        # (The driver's step waits for the input to be taken, which the box
        # that follows may keep it from seeing.)
        d.step("input ctrl+c", check=False)
        box = d.step("box intr2 title='QUAV for Windows' timeout=30000", check=False)
        if not isinstance(box, wh.StepFailed):
            break
        h = hook(d, "$con")
        check(h.values["busy"] == "0" and attempt < 2, "the keyboard's interrupt: %s" % box, h)
    check(any("Interrupt" in v for v in box), "the keyboard's interrupt: %s" % box)
    d.step("press $intr2 OK")
    idle(d)
    d.step('char $con ":q!\\r"')
    ended(d, name)


def files(s, d):
    """The File and Edit menus in visual mode."""
    write(s, "other.txt", b"other\r\n")
    # Open with changes and no name: Yes saves as, and that file is written
    # before the other is edited.
    name = start(d, "")
    typed(d, "ihello\\x1b")
    d.step("command $main 258")
    box = d.step("box ask title='Quav for Windows'")
    check("'(Untitled)' has changed.  Save changes?" in box, "the prompt: %s" % box)
    d.step("press $ask Yes")
    d.step("box saveas title~=Save")
    d.step("settext $saveas.1148.1148.1148 '%DIR%\\first.txt'")
    d.step("press $saveas Save")
    d.step("box open title~=Open")
    d.step("settext $open.1148.1148.1148 '%DIR%\\other.txt'")
    d.step("press $open Open")
    h = until(d, "$con", lambda h: h.row(0) == "other", "the other file")
    check(h.values["title"].endswith("/other.txt]"), "the title %r" % h.values["title"], h)
    check(read(s, "first.txt") == b"hello\r\n", "the first file written first: %r" % read(s, "first.txt"))
    check(h.row(0) == "other", "the other file shown", h)
    # Undo from the menu.
    typed(d, "dd")
    d.step("command $main 513")
    h = until(d, "$con", lambda h: h.row(0) == "other", "the undo")
    # New on a changed buffer asks; No empties it and the title says No File.
    typed(d, "x")
    d.step("command $main 257")
    d.step("box ask title='Quav for Windows'")
    d.step("press $ask No")
    h = until(d, "$con", lambda h: h.values["title"] == "Quav for Windows - [No File]", "New")
    check(h.row(0) == "" and h.values["change_count"] == "0", "an empty buffer after New", h)
    check(read(s, "other.txt") == b"other\r\n", "New wrote nothing")
    d.step('char $con ":q\\r"')
    ended(d, name)


def badinput(s, d):
    # Menus during the load of a large file, a close during its write.
    big = os.path.join(s.workdir, "big.txt")
    line = b"x" * 99 + b"\r\n"
    with open(big, "wb") as f:
        f.write(line * 300000)
    name = "load"
    d.step("start name=load dir='%DIR%' " + HOOK + " -- '%BIN%\\quavw.exe' -e big.txt")
    d.step("find main title~=Quav proc=load timeout=20000")
    for i in (259, 9999, 259):
        d.step("command $main %d" % i)
    d.step("find con class=ZEBWindowClass title=quav parent=$main")
    idle(d)
    d.step('char $con "w\\r"')
    d.step("post $main WM_CLOSE")
    ended(d, name)
    check(os.path.getsize(big) == 300000 * 101, "the file after a close during its write")
    with open(big, "rb") as f:
        check(f.read() == line * 300000, "the file's bytes")


if __name__ == "__main__":
    run_parts({"settings": settings, "title": title, "prompts": prompts, "badinput": badinput,
               "scrollbar": scrollbar, "visual_bar": visual_bar, "visual_modes": visual_modes,
               "files": files},
              "quavw.main.")
