#!/usr/bin/env python3
"""quavw's dialogs under the window driver: the five option dialogs, Search
& Replace, the keystroke macros, the font dialog and Options/Save, driven
as a person uses them; the results read back from the hook (what the
dialog issued, the options), from the file after ZZ and from the start
file written.

  dialogs_test.py PART
"""
import os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402
from qwin import run_parts, check, hook, until, write, read  # noqa: E402
from mainwin_test import start, typed, idle, ended, without_ini, alive  # noqa: E402


def option(h, name):
    """An option's value as format_option shows it."""
    for line in h.text.split("\n"):
        if line.startswith("option "):
            v = line[7:]
            if v in (name, "no" + name) or v.startswith(name + "="):
                return v
    raise AssertionError("no option %s" % name)


def dialog(d, menu_id, title, name="dlg"):
    """Opens a dialog from the menu and finds it as $name."""
    d.step("command $main %d" % menu_id)
    return d.step("box %s title='%s' timeout=20000" % (name, title))


def close(d, name="dlg"):
    d.step("press $%s OK" % name)
    d.step("gone $%s" % name)


def ok(d, name="dlg"):
    close(d, name)
    return idle(d)


def error_box(d, text, what):
    """The editor's error box holding text, closed with OK."""
    box = d.step("box err title='QUAV for Windows' timeout=20000")
    check(any(text in v for v in box), "%s: %s" % (what, box))
    d.step("press $err OK")


def issued(h):
    return h.values.get("issued", "")


def checked(d, ref):
    return "checked=1" in d.value("state %s" % ref)


TEXT, SEARCHOPT, MESSAGES, FILES, DOS, FONT, SAVE = 1025, 1028, 1026, 1029, 1031, 1032, 1033
SEARCH, MACROS = 517, 772
TITLES = {TEXT: "Text Options", SEARCHOPT: "Search & Replace Options", MESSAGES: "Messages",
          FILES: "File Options", DOS: "PC Specific Options"}


def save_settings(d, s):
    """Options/Save into the suggested name; answers the file's bytes."""
    d.step("command $main %d" % SAVE)
    d.step("box save title~=Save timeout=20000")
    # (Wine's dialog opens in the suggested name's folder and shows the
    # file's own name.)
    shown = d.value("text $save.1148.1148.1148")
    check(shown == "quil.rc", "the suggested name %r" % shown)
    path = os.path.join(s.workdir, "quil.rc")
    existed = os.path.exists(path)
    d.step("press $save Save")
    if existed:
        d.step("box over text~=exists")
        d.step("press $over Yes")
    d.step("gone $save")
    idle(d)
    deadline = time.time() + 10
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.05)
    return read(s, "quil.rc")


# ---------------------------------------------------------------------------


def options(s, d):
    write(s, "t.txt", b"one\r\ntwo\r\n")
    home = "env=HOME=%DIR%"
    os.makedirs(os.path.join(s.prefix, "drive_c", "temp"), exist_ok=True)
    name = start(d, "t.txt", home)

    # OK without changes issues nothing, in every dialog; Cancel neither.
    for menu_id, title in TITLES.items():
        dialog(d, menu_id, title)
        h = ok(d)
        check(issued(h) == "", "%s unchanged issued %r" % (title, issued(h)), h)
    dialog(d, TEXT, TITLES[TEXT])
    # A second dialog command while one is open only beeps.
    for menu_id in (TEXT, SEARCH, MACROS, FONT, SAVE):
        d.step("command $main %d" % menu_id)
    d.step("sync $main")
    err = d.step("box dlg2 timeout=1500", check=False)
    check(isinstance(err, wh.StepFailed), "a second dialog opened: %s" % err)
    d.step("settext $dlg.262 5")
    d.step("press $dlg Cancel")
    d.step("gone $dlg")
    h = idle(d)
    check(issued(h) == "" and option(h, "tabstop") == "tabstop=8", "Cancel changed nothing", h)

    # The current values shown: numbers, check boxes, texts, linedelete in
    # decimal.
    dialog(d, TEXT, TITLES[TEXT])
    check(d.value("text $dlg.262") == "8" and d.value("text $dlg.261") == "8", "tabstop and shiftwidth shown")
    check(d.value("text $dlg.771") == "IPLPPPQPP LIpplpipbp", "paragraphs shown")
    check(not checked(d, "$dlg.263"), "number off")
    # Several changes go out in table order: numbers, check boxes, texts;
    # Tab Stop 0 is issued and the editor's rule makes it 8; a paragraphs
    # value with a blank goes with the blank escaped; a field that is no
    # number is left out.
    d.step("settext $dlg.262 0")
    d.step("settext $dlg.261 4")
    d.step("settext $dlg.265 'x1'")
    d.step("settext $dlg.266 99999999999")
    d.step("press $dlg.263")
    d.step("settext $dlg.771 'IP LP'")
    s.shot("text_options")
    h = ok(d)
    check(issued(h) == "set tabstop=0;set shiftwidth=4;set number;set paragraphs=IP\\ LP",
          "the Text dialog issued %r" % issued(h), h)
    check(option(h, "tabstop") == "tabstop=8" and option(h, "shiftwidth") == "shiftwidth=4" and
          option(h, "number") == "number" and option(h, "paragraphs") == "paragraphs=IP LP", "the options", h)
    h = until(d, "$con", lambda h: h.row(0).strip().startswith("1"), "line numbers shown")

    dialog(d, DOS, TITLES[DOS])
    check(d.value("text $dlg.1795") == "21", "linedelete shown in decimal: %r" % d.value("text $dlg.1795"))
    d.step("settext $dlg.1795 8")
    h = ok(d)
    check(issued(h) == "set linedelete=8" and option(h, "linedelete") == "linedelete=0x0008", "linedelete", h)

    dialog(d, MESSAGES, TITLES[MESSAGES])
    d.step("press $dlg.515")
    d.step("settext $dlg.519 ' -3 '")
    close(d)
    # -3 is a valid number; the editor's set refuses it (digits required).
    error_box(d, "Digits required", "report=-3 refused")
    h = idle(d)
    check(issued(h) == "set nowarn;set report=-3" and option(h, "warn") == "nowarn" and
          option(h, "report") == "report=5", "Messages: %r" % issued(h), h)

    # directory=c:\temp through Files; a 5,000-character Tags field is
    # refused by the editor and changes nothing.
    dialog(d, FILES, TITLES[FILES])
    d.step("settext $dlg.1800 'c:\\temp'")
    d.step("settext $dlg.773 '%s'" % ("t" * 5000))
    close(d)
    error_box(d, "too long", "the long value refused")
    h = idle(d)
    check(option(h, "directory") == "directory=c:\\temp" and option(h, "tags") == "tags=tags",
          "Files: %r %s %s" % (issued(h), option(h, "directory"), option(h, "tags")), h)
    # A "|" and a blank in a value are escaped, so neither ends it.
    dialog(d, FILES, TITLES[FILES])
    d.step("settext $dlg.773 'a|b c'")
    h = ok(d)
    check(issued(h) == "set tags=a\\|b\\ c" and option(h, "tags") == "tags=a|b c", "tags: %r" % issued(h), h)

    # Options/Save: the changed rows in table order, "\" and blanks escaped,
    # CR LF line ends.
    got = save_settings(d, s)
    want = (b"set directory=c:\\\\temp\r\nset paragraphs=IP\\ LP\r\nset tags=a\\|b\\ c\r\n"
            b"set linedelete=0x0008\r\n"
            b"set number\r\nset shiftwidth=4\r\nset tabstop=8\r\nset nowarn\r\n")
    check(got == want, "quil.rc: %r" % got)
    d.step('char $con ":q\\r"')
    ended(d, name)

    # The next start reads it back through HOME.
    name = start(d, "t.txt", home)
    h = hook(d, "$con")
    for o, v in (("directory", "directory=c:\\temp"), ("paragraphs", "paragraphs=IP LP"), ("tags", "tags=a|b c"),
                 ("linedelete", "linedelete=0x0008"), ("number", "number"), ("warn", "nowarn"),
                 ("shiftwidth", "shiftwidth=4")):
        check(option(h, o) == v, "after the restart %s is %s" % (o, option(h, o)), h)
    # In input mode input ends first; then the change runs.
    d.step('char $con "inew"')
    until(d, "$con", lambda h: h.values["input_mode"] == "1" and "newone" in h.row(0), "input mode")
    dialog(d, TEXT, TITLES[TEXT])
    d.step("settext $dlg.262 6")
    ok(d)
    h = until(d, "$con", lambda h: option(h, "tabstop") == "tabstop=6", "the set after input")
    check(h.values["input_mode"] == "0" and "newone" in h.row(0), "input ended, its text kept", h)
    d.step('char $con ":q!\\r"')
    ended(d, name)


def search(s, d):
    write(s, "s.txt", b"abc one abc\r\ntwo abc\r\na/b three\r\nabc four\r\n")
    name = start(d, "s.txt")
    dialog(d, SEARCH, "Search & Replace")
    check(checked(d, "$dlg.2065") and checked(d, "$dlg.2057") and not checked(d, "$dlg.2058"),
          "Entire File and Forward ticked")
    check(not checked(d, "$dlg.2056") and checked(d, "$dlg.1027"), "Ignore Case and Wrap Scan from the options")
    # abc, xyz, Global, Entire File: %s/abc/xyz/g.
    d.step("settext $dlg.2051 abc")
    d.step("settext $dlg.2052 xyz")
    d.step("press $dlg.2054")
    s.shot("search_replace")
    h = ok(d)
    check(issued(h) == ":%s/abc/xyz/g", "issued %r" % issued(h), h)
    h = until(d, "$con", lambda h: h.row(0) == "xyz one xyz", "the substitution", 20)
    check(h.row(3) == "xyz four", "every line", h)

    # Backward without replacement: ?two? from the last line; the histories
    # newest first.
    typed(d, "4G")
    dialog(d, SEARCH, "Search & Replace")
    check(d.step("list $dlg.2051 combo") == ["abc"] and d.step("list $dlg.2052 combo") == ["xyz"],
          "the histories after one use")
    d.step("settext $dlg.2051 two")
    d.step("press $dlg.2058")
    h = ok(d)
    check(issued(h) == "two?", "issued %r" % issued(h), h)
    h = until(d, "$con", lambda h: h.values["pane0"].split(":")[1] == "2", "the backward search")

    # A start address alone, Entire File off: 1s/xyz/ deletes the first
    # match in line 1. Ignore Case ticked sets the option.
    dialog(d, SEARCH, "Search & Replace")
    check(d.step("list $dlg.2051 combo") == ["two", "abc"], "newest first")
    d.step("settext $dlg.2051 XYZ")
    d.step("press $dlg.2065")
    d.step("press $dlg.2056")
    d.step("settext $dlg.2059 1")
    h = ok(d)
    check(issued(h) == "set ignorecase;:1s/XYZ/", "issued %r" % issued(h), h)
    h = until(d, "$con", lambda h: h.row(0) == " one xyz", "1s/XYZ/")
    check(option(h, "ignorecase") == "ignorecase", "ignorecase set", h)

    # A pattern and a replacement holding the delimiter; a trailing
    # backslash cannot take the closing delimiter.
    dialog(d, SEARCH, "Search & Replace")
    check(checked(d, "$dlg.2056"), "Ignore Case follows the option")
    d.step("settext $dlg.2051 'a/b'")
    d.step("settext $dlg.2052 'c/d\\'")
    h = ok(d)
    check(issued(h) == ":%s/a\\/b/c\\/d\\\\/", "issued %r" % issued(h), h)
    h = until(d, "$con", lambda h: h.row(2) == "c/d\\ three", "the slashes")

    # A range with Confirm and Global: the editor asks per match.
    dialog(d, SEARCH, "Search & Replace")
    d.step("settext $dlg.2051 xyz")
    d.step("settext $dlg.2052 Q")
    d.step("press $dlg.2065")
    d.step("settext $dlg.2059 2")
    d.step("settext $dlg.2060 4")
    d.step("press $dlg.2064")
    d.step("press $dlg.2054")
    d.step("press $dlg OK")
    d.step("gone $dlg")
    d.step("box conf title='Quav for Windows' timeout=20000")
    d.step("press $conf No")
    d.step("box conf2 title='Quav for Windows' timeout=20000")
    d.step("press $conf2 Yes")
    h = until(d, "$con", lambda h: h.row(3) == "Q four", "the confirmed replacement")
    check(issued(h) == ":2,4s/xyz/Q/gc", "issued %r" % issued(h), h)
    check(h.row(1) == "two xyz", "the refused one kept", h)
    typed(d, "u")

    # Cancel, an end address without a start, an empty pattern: nothing.
    dialog(d, SEARCH, "Search & Replace")
    d.step("press $dlg Cancel")
    d.step("gone $dlg")
    dialog(d, SEARCH, "Search & Replace")
    d.step("settext $dlg.2051 abc")
    d.step("press $dlg.2065")
    d.step("settext $dlg.2060 3")
    ok(d)
    dialog(d, SEARCH, "Search & Replace")
    h = ok(d)
    check(issued(h) == "", "nothing issued: %r" % issued(h), h)
    # Emptying the search field ends the dialog at once.
    dialog(d, SEARCH, "Search & Replace")
    d.step("find sedit class=Edit parent=$dlg.2051")
    d.step('char $sedit "q"')
    d.step('char $sedit "\\x08"')
    d.step("gone $dlg")
    h = idle(d)
    check(issued(h) == "", "emptied: %r" % issued(h), h)
    # Return in the search field is the dialog's OK, not the command line's.
    dialog(d, SEARCH, "Search & Replace")
    d.step("find sedit class=Edit parent=$dlg.2051")
    d.step("settext $dlg.2051 four")
    d.step("key $sedit Return")
    d.step("gone $dlg")
    h = idle(d)
    check(issued(h) == "four/", "Return in the field: %r" % issued(h), h)
    h = until(d, "$con", lambda h: h.values["pane0"].split(":")[1] == "4", "the search by Return")
    # From input mode: input ends with its text, then the search runs.
    d.step('char $con "ifoo"')
    until(d, "$con", lambda h: h.values["input_mode"] == "1" and h.row(3) == "xyz foofour", "input mode")
    dialog(d, SEARCH, "Search & Replace")
    d.step("settext $dlg.2051 two")
    d.step("press $dlg.2058")
    ok(d)
    h = until(d, "$con", lambda h: h.values["pane0"].split(":")[1] == "2", "the search after input")
    check(h.values["input_mode"] == "0" and h.row(3) == "xyz foofour", "input ended, its text kept", h)
    d.step('char $con "ZZ"')
    ended(d, name)
    got = read(s, "s.txt")
    check(got == b" one xyz\r\ntwo xyz\r\nc/d\\ three\r\nxyz foofour\r\n", "s.txt after ZZ: %r" % got)


def macros(s, d):
    write(s, "m.txt", b"one\r\ntwo\r\nthree\r\n")
    home = "env=HOME=%DIR%"
    name = start(d, "m.txt", home)
    dialog(d, MACROS, "Keystroke Macros")
    lines = d.step("list $dlg.2309")
    check("#up k" in lines and "#npage \x06" in lines, "the named keys' maps: %r" % lines[:6])
    d.step("settext $dlg.2307 x")
    d.step("settext $dlg.2308 dd")
    h = ok(d)
    check(issued(h) == "map x dd", "issued %r" % issued(h), h)
    typed(d, "x")
    h = until(d, "$con", lambda h: h.row(0) == "two", "x deleting a line")
    # Options/Save writes exactly that map: no options, no named keys.
    got = save_settings(d, s)
    check(got == b"map x dd\r\n", "quil.rc: %r" % got)

    # A list line splits at its first blank into the fields; the mode
    # buttons refill the list from their table.
    dialog(d, MACROS, "Keystroke Macros")
    lines = d.step("list $dlg.2309")
    i = lines.index("x dd")
    d.step("send $dlg.2309 LB_SETCURSEL %d" % i)
    d.step("command $dlg 2309 1 $dlg.2309")
    d.step("sync $dlg")
    check(d.value("text $dlg.2307") == "x" and d.value("text $dlg.2308") == "dd", "the fields from the line")
    d.step("press $dlg.2315")
    d.step("sync $dlg")
    check(d.step("count $dlg.2309") == ["0"] and d.value("text $dlg.2307") == "", "no abbreviations yet")
    d.step("settext $dlg.2307 teh")
    d.step("settext $dlg.2308 the")
    h = ok(d)
    check(issued(h) == "ab teh the", "issued %r" % issued(h), h)
    dialog(d, MACROS, "Keystroke Macros")
    d.step("press $dlg.2314")
    d.step("sync $dlg")
    check("#up \x1bka" in d.step("list $dlg.2309"), "map! entries in Insert mode")
    d.step("press $dlg.2313")
    d.step("sync $dlg")
    # Two maps, one the other's beginning: Delete takes the one whose whole
    # left side is the name.
    d.step("settext $dlg.2307 ',ab'")
    d.step("settext $dlg.2308 'ix'")
    ok(d)
    dialog(d, MACROS, "Keystroke Macros")
    d.step("settext $dlg.2307 ',a'")
    d.step("settext $dlg.2308 'dd'")
    ok(d)
    dialog(d, MACROS, "Keystroke Macros")
    d.step("settext $dlg.2307 ',a'")
    d.step("press $dlg Delete")
    d.step("sync $dlg")
    lines = d.step("list $dlg.2309")
    s.shot("macros")
    check(",ab ix" in lines and ",a dd" not in lines, "Delete took ,a only: %r" % lines)
    # Deleting what is not defined: the editor's message, and the dialog
    # goes on.
    d.step("settext $dlg.2307 zz")
    d.step("press $dlg Delete")
    error_box(d, '"zz" is not defined', "the message")
    d.step("gone $err")
    # A refused map after the dialog closed: its message, and nothing half
    # done.
    d.step("settext $dlg.2307 ab")
    d.step("settext $dlg.2308 cd")
    d.step("press $dlg OK")
    error_box(d, "Too dangerous", "map ab refused")
    d.step("gone $dlg")
    idle(d)
    # The user's F5 and the rest go to the start file; a blank inside a
    # left side is escaped.
    dialog(d, MACROS, "Keystroke Macros")
    d.step("settext $dlg.2307 '#5'")
    d.step("settext $dlg.2308 ' dw'")
    ok(d)
    got = save_settings(d, s)
    want = b"map x dd\r\nmap #5 \x16 dw\r\nmap ,ab ix\r\nab teh the\r\n"
    check(got == want, "quil.rc: %r" % got)
    # From input mode: a map! whose replacement is ESC is defined at once,
    # a refused one leaves input on, and input goes on until ",e" ends it.
    d.step('char $con "ihi"')
    until(d, "$con", lambda h: h.values["input_mode"] == "1", "input mode")
    dialog(d, MACROS, "Keystroke Macros")
    d.step("press $dlg.2314")
    d.step("sync $dlg")
    d.step("settext $dlg.2307 ',e'")
    d.step('settext $dlg.2308 "\\x1b"')
    h = ok(d)
    check(h.values["input_mode"] == "1", "input goes on after the map", h)
    dialog(d, MACROS, "Keystroke Macros")
    d.step("settext $dlg.2307 ab")
    d.step("settext $dlg.2308 cd")
    close(d)
    error_box(d, "Too dangerous", "map ab refused in input mode")
    h = idle(d)
    check(h.values["input_mode"] == "1" and h.values["pane1"] == "Insert", "input goes on after the refused map", h)
    d.step('char $con "!,e"')
    h = until(d, "$con", lambda h: h.values["input_mode"] == "0", "the map! ending input")
    check(h.find("hi!") >= 0, "the text typed around the dialogs", h)
    d.step('char $con ":q!\\r"')
    ended(d, name)

    # Read back at the next start: x deletes a line, F5 runs " dw".
    name = start(d, "m.txt", home)
    typed(d, "x")
    h = until(d, "$con", lambda h: h.row(0) == "two", "x from the start file")
    d.step("key $con F5")
    h = until(d, "$con", lambda h: h.row(0) == "t", "F5 from the start file")
    d.step('char $con ":q!\\r"')
    ended(d, name)


def font(s, d):
    ini = without_ini(s)
    name = start(d, "")
    before = hook(d, "$con").cell
    d.step("command $main %d" % FONT)
    d.step("box font title=Font timeout=20000")
    check("hidden" in d.value("state $font.1089") and "hidden" in d.value("state $font.1137"),
          "the hook hid 1089 and 1137")
    s.shot("font")
    face = d.value("text $font.1136")
    sizes = d.step("list $font.1138 combo")
    d.step("send $font.1138 CB_SETCURSEL %d" % sizes.index("16"))
    d.step("command $font 1138 1 $font.1138")
    d.step("press $font OK")
    d.step("gone $font")
    h = until(d, "$con", lambda h: h.cell != before, "the new cell size")
    # With the prefix's default printer its fonts are offered too.
    dev = s.wine("reg", "query", "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
                 "/v", "Device").stdout
    which = "screen and printer" if b"REG_SZ" in dev and b"," in dev else "screen"
    check(issued(h) == "fonts of " + which, "the fonts listed: %r (device %r)" % (issued(h), dev), h)
    check(face in h.values["font"], "the font %s" % h.values["font"], h)
    got = open(ini, "rb").read()
    keys = [l.split(b"=")[0] for l in got.split(b"\r\n") if b"=" in l]
    font_keys = keys[keys.index(b"Name"):]
    check(font_keys == [b"Name", b"Size", b"PitchAndFamily", b"OutPrecision", b"ClipPrecision", b"CharSet",
                        b"Weight"], "the seven keys in order: %r" % got)
    check(b"Name=%s\r\n" % face.encode() in got and b"Size=-16\r\n" in got, "the font in points: %r" % got)
    d.step('char $con ":q\\r"')
    ended(d, name)


def badinput(s, d):
    """Options that do not exist in a start file, a HOME too long for the
    suggested name, fields of 5,000 characters."""
    os.makedirs(os.path.join(s.workdir, "h"))
    with open(os.path.join(s.workdir, "h", "quil.rc"), "wb") as f:
        f.write(b"set nosuchopt=1\r\nset tabstop=4\r\n")
    write(s, "b.txt", b"abc\r\n")
    d.step("start name=b1 dir='%DIR%' env=ZEB_TEST_HOOK=1 env=HOME=%DIR%\\h -- '%BIN%\\quavw.exe' b.txt")
    error_box(d, "suchopt: No such option", "the start file's error")
    d.step("find main title~=Quav proc=b1 timeout=20000")
    d.step("find con class=ZEBWindowClass title=quav parent=$main")
    h = idle(d)
    check(option(h, "tabstop") == "tabstop=8", "the rest of the start file abandoned", h)
    d.step('char $con ":q\\r"')
    ended(d, "b1")

    # HOME of 300 characters: just "quil.rc", in the working directory.
    name = start(d, "b.txt", "env=HOME=C:\\" + "h" * 300)
    dialog(d, TEXT, TITLES[TEXT])
    d.step("settext $dlg.262 4")
    ok(d)
    got = save_settings(d, s)
    check(got == b"set tabstop=4\r\n", "quil.rc in the working directory: %r" % got)
    # A start file that cannot be opened: the system's error with its name.
    d.step("hold '%DIR%\\quil.rc'")
    d.step("command $main %d" % SAVE)
    d.step("box save title~=Save timeout=20000")
    d.step("press $save Save")
    d.step("box over text~=exists")
    d.step("press $over Yes")
    error_box(d, "quil.rc", "the open failure")
    d.step("release '%DIR%\\quil.rc'")
    idle(d)
    check(read(s, "quil.rc") == b"set tabstop=4\r\n", "the old start file kept")

    # 5,000 characters in the search field: the editor refuses the long
    # command and the text stays as it was.
    dialog(d, SEARCH, "Search & Replace")
    d.step("settext $dlg.2051 '%s'" % ("a" * 5000))
    d.step("settext $dlg.2052 'x'")
    d.step("press $dlg OK")
    d.step("gone $dlg")
    error_box(d, "too long", "the long command refused")
    idle(d)
    # 5,000 characters in a macro's name: refused by the map command.
    dialog(d, MACROS, "Keystroke Macros")
    d.step("settext $dlg.2307 '%s'" % ("m" * 5000))
    d.step("settext $dlg.2308 'dd'")
    d.step("press $dlg OK")
    d.step("gone $dlg")
    error_box(d, "Too dangerous", "the long name refused")
    h = idle(d)
    check(h.row(0) == "abc", "the text unchanged", h)
    d.step('char $con "ZZ"')
    ended(d, name)
    check(read(s, "b.txt") == b"abc\r\n", "b.txt: %r" % read(s, "b.txt"))


if __name__ == "__main__":
    run_parts({"options": options, "search": search, "macros": macros, "font": font, "badinput": badinput},
              "quavw.dialogs.")
