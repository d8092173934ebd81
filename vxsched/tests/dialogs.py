#!/usr/bin/env python3
"""vxsched's dialogs and bars as a person uses them: the Schedule dialog's
validated edits and its checks at OK, the Properties dialog's look-up and
refusals, its Browse button and icon spin, Toolbar Options, About, the tool bar's looks at the top and the
bottom (screenshots), the tip after 700 ms and none after a quicker pass,
and menu and button hints in the status bar."""
import os
import time

import winharness as wh
from vxwin import Checks, Vx, item, wh_quote as wh_word

NAME = os.environ.get("ZEB_TEST_NAME", "vxsched.window.dialogs")
check = Checks()

with wh.Session(NAME) as s:
    vx = Vx(s)
    d = vx.d
    here = vx.win.lower() + "\\"
    marker = vx.marker.lower()
    with open(vx.path("report.ini"), "w") as f:
        f.write("[x]\n")

    def one_item(**extra):
        v = dict(WhoAmI="job", Description="job", WorkDir=here, Program=marker, IconPath=marker)
        v.update(extra)
        return "[Items]\r\nTotal=1\r\n" + item(0, **v)

    def typed(ctl, text, clear=True):
        """Types text into an edit (each character as a keystroke) and
        answers what the edit holds afterwards."""
        if clear:
            d.step("settext %s ''" % ctl)
        d.step("char %s %s" % (ctl, wh_word(text)))
        d.step("sync %s" % ctl)
        return d.value("text %s" % ctl)

    def open_schedule():
        d.step("send $f.1 LB_SETCURSEL 0")
        vx.command(104)
        d.step("box sd title=Schedule")

    def ok_refused(text):
        d.step("press $sd OK")
        box = d.step('box bad text~="%s"' % text)
        d.step("press $bad OK")
        # The box's own loop ends before the dialog goes on.
        d.step("gone $bad")
        d.step("sync $sd")
        return box[1] == text and "visible" in d.value("state $sd")

    # ------------------------------------------------------------ Schedule
    vx.write_ini(one_item())
    vx.set_clock("1996-05-15 09:00:00")
    vx.start()
    open_schedule()
    time.sleep(0.3)
    s.shot("schedule")
    check(typed("$sd.114", "24:00") == "24:00", "24:00 is accepted")
    check(typed("$sd.114", "10:7") == "10:", "10:7 stops at 10:")
    check(typed("$sd.114", "7a") == "7", "only digits and colons")
    # Pasted texts are checked as typed ones.
    for text, want in (("12:3x", "7"), ("12:30", "12:30"), ("99", "12:30")):
        d.step("clip set %s" % wh_word(text))
        d.step("send $sd.114 EM_SETSEL 0 -1")
        d.step("send $sd.114 0x302")  # WM_PASTE
        check(d.value("text $sd.114") == want, "pasting %r leaves %r: %r" % (text, want, d.value("text $sd.114")))
    d.step("press $sd 121")  # once on a date: the date edit opens
    d.step("sync $sd")
    check(d.value("state $sd.120").startswith("enabled"), "the date edit is enabled for a once-only date")
    check(typed("$sd.120", "2/30") == "2/3", "2/30 is refused as the day is typed")
    check(typed("$sd.120", "13") == "1", "a month of 13 is refused at once")
    check(typed("$sd.120", "2/29") == "2/29", "February 29 can be typed whatever the year")
    check(typed("$sd.120", "/1997", clear=False) == "2/29/199", "but not in a year without it")
    check(typed("$sd.120", "12/31/1996") == "12/31/1996", "a whole date")
    check(d.value("text $sd.102") == "December 31, 1996", "its long form: %r" % d.value("text $sd.102"))
    # A recurring time rule: the interval cannot be 00:00, the exclusion must
    # lie in the window.
    d.step("press $sd 113")
    d.step("sync $sd")
    check(d.value("state $sd.114").startswith("disabled"), "the once edit closes for a recurring rule")
    typed("$sd.112", "08:00")
    typed("$sd.111", "17:00")
    typed("$sd.110", "00:00")
    check(ok_refused("Invalid interval selected."), "interval 00:00 is refused (43)")
    end = time.time() + 10
    while "focus" not in d.value("state $sd.110") and time.time() < end:
        time.sleep(0.1)
    check("focus" in d.value("state $sd.110"), "the interval edit has the focus")
    typed("$sd.110", "24:00")
    check(ok_refused("Invalid interval selected."), "24:00 is 00:00 of the next day: refused too")
    typed("$sd.110", "01:00")
    typed("$sd.100", "18:00")
    typed("$sd.101", "19:00")
    check(ok_refused("Invalid exclude time range."), "an exclusion outside the window is refused (41)")
    typed("$sd.100", "12:00")
    typed("$sd.101", "13:00")
    # The spin of the interval stops at one minute.
    typed("$sd.110", "00:02")
    r = d.rect("$sd.105")
    for _ in range(3):
        d.step("click $sd.105 3 %d" % (r[3] - 3))
    d.step("sync $sd")
    check(d.value("text $sd.110") == "00:01", "the interval spin stops at 00:01: %r" % d.value("text $sd.110"))
    d.step("click $sd.105 3 3")
    d.step("sync $sd")
    check(d.value("text $sd.110") == "00:02", "and goes up again")
    # The 5th Friday of a February with four Fridays (1997's, the next one
    # from May 1996).
    d.step("press $sd 123")
    d.step("send $sd.119 CB_SETCURSEL 5")
    d.step("send $sd.118 CB_SETCURSEL 4")
    d.step("send $sd.117 CB_SETCURSEL 2")
    check(ok_refused("Invalid date selected."), "the 5th Friday of February 1997 is refused (42)")
    d.step("press $sd Cancel")
    vx.close()
    # In 2036 February has five Fridays: OK closes and the rule is stored.
    vx.write_ini(one_item())
    vx.set_clock("2036-01-15 09:00:00")
    vx.start()
    open_schedule()
    d.step("press $sd 123")
    d.step("send $sd.119 CB_SETCURSEL 5")
    d.step("send $sd.118 CB_SETCURSEL 4")
    d.step("send $sd.117 CB_SETCURSEL 2")
    d.step("press $sd OK")
    d.step("gone $sd")
    d.step("sync $f")
    ini = vx.ini()
    check((ini.get("Item0", "DayFreq"), ini.get("Item0", "Frequency"), ini.get("Item0", "Days"),
           ini.get("Item0", "Months")) == ("3", "5", "4", "2"), "the rule 5th Friday in Febuary is stored: %r" %
          [ini.get("Item0", k) for k in ("DayFreq", "Frequency", "Days", "Months")])
    check(vx.status()[0].startswith("Event on February 29, 2036"), "the selection's next event: %r" % vx.status())
    vx.close()

    # ------------------------------------------------------------ Properties
    vx.write_ini(one_item())
    vx.set_clock("1996-05-15 09:00:00")
    vx.start()
    vx.command(24332)
    d.step("box pd title=Properties")
    time.sleep(0.3)
    s.shot("properties")
    check(typed("$pd.103", "abc ") == "abc", "a blank at the end of the program is refused")
    # A document: the look-up fills in its program and arguments when the
    # program edit is left.
    doc = here + "report.ini"
    typed("$pd.103", doc)
    d.step("click $pd.104 3 3")
    d.step("sync $pd")
    check("notepad.exe" in d.value("text $pd.103"), "the program that opens it: %r" % d.value("text $pd.103"))
    check(d.value("text $pd.104") == doc, "the document as the argument: %r" % d.value("text $pd.104"))
    check(d.value("text $pd.102") == "REPORT", "its name as the description")
    # A program that is not there: said when the edit is left.
    d.step("click $pd.103 3 3")
    typed("$pd.103", here + "missing.exe")
    d.step("click $pd.104 3 3")
    box = d.step('box bad text~="Invalid program file."')
    d.step("press $bad OK")
    # Enter with a changed program: the look-up runs, what was typed here
    # stays (the description).
    typed("$pd.102", "mine")
    d.step("click $pd.103 3 3")
    typed("$pd.103", marker)
    d.step("key $pd.103 Return")
    d.step("gone $pd")
    d.step("sync $f")
    ini = vx.ini()
    check(ini.get("Item1", "Program") == marker and ini.get("Item1", "Description") == "mine",
          "added with the program and the typed description: %r %r" %
          (ini.get("Item1", "Program"), ini.get("Item1", "Description")))
    vx.close()

    # Browse into the program edit, an icon file of three icons and its
    # spin: the item gets the chosen program and the third icon.
    vx.start()
    d.step("send $f.1 LB_SETCURSEL 0")
    vx.command(106)
    d.step("box pd title=Properties")
    d.step("click $pd.103 3 3")
    d.step("press $pd 106")
    d.step("box open title=Open")
    d.step("settext $open.1148.1148.1148 %s" % wh_word(vx.marker))
    d.step("press $open Open")
    d.step("gone $open")
    d.step("sync $pd")
    check(d.value("text $pd.103") == marker and d.value("text $pd.102") == "MARKER",
          "the chosen program, looked up: %r" % d.value("text $pd.103"))
    d.step("click $pd.111 3 3")
    exe = here + "vxsched.exe"
    typed("$pd.111", exe)
    d.step("click $pd.102 3 3")
    d.step("sync $pd")
    for _ in range(3):
        d.step("click $pd.110 3 3")
    d.step("press $pd OK")
    d.step("gone $pd")
    d.step("sync $f")
    ini = vx.ini()
    check([ini.get("Item0", k) for k in ("Program", "Description", "IconPath", "Icon")] ==
          [marker, "MARKER", exe, "2"], "the program and the third of three icons: %r" %
          [ini.get("Item0", k) for k in ("Program", "Description", "IconPath", "Icon")])
    vx.close()

    # ------------------------------------------------------------ Toolbar Options, About
    vx.start()
    vx.command(103)
    d.step('box td title="Toolbar Options"')
    check("checked=1" in d.value("state $td.106") and "checked=1" in d.value("state $td.105"),
          "17: both boxes checked")
    d.step("press $td 106")
    d.step("press $td 105")
    d.step("press $td 103")
    d.step("press $td OK")
    d.step("gone $td")
    d.step("sync $f")
    tb, lst = d.rect("$f.3"), d.rect("$f.1")
    check(tb[1] > lst[1], "the bar moved to the bottom: %r %r" % (tb, lst))
    vx.command(24389)
    box = d.step('box ab title="About ZEB Scheduler"')
    check("ZEB Quire Scheduler Version 1.0" in box, "the version strings: %r" % box)
    check("Copyright (C) ZEB. All rights reserved." in box, "the legal notice")
    time.sleep(0.3)
    s.shot("about")
    d.step("press $ab OK")
    vx.close()
    ini = vx.ini()
    check(ini.get("Startup", "BarButton") == "0" and ini.get("Startup", "BarLocation") == "2",
          "both boxes cleared give BarButton 0: %r" % ini.get("Startup", "BarButton"))

    # ------------------------------------------------------------ looks
    base = one_item()
    for look in (1, 16, 17, 0):
        for where in (1, 2):
            vx.write_ini("[Startup]\r\nBarButton=%d\r\nBarLocation=%d\r\n" % (look, where) + base)
            vx.start()
            d.step("sync $f")
            time.sleep(0.2)
            s.shot("look%d_%s" % (look, "top" if where == 1 else "bottom"))
            vx.close()

    # ------------------------------------------------------------ tips and hints
    vx.write_ini("[Startup]\r\nBarButton=1\r\nBarLocation=1\r\n" + base)
    vx.start()
    d.step("activate $f")
    d.step("mouse $f.1 200 200 move")
    time.sleep(0.3)
    def no_tip(seconds):
        """True when no tip window is there, or goes within seconds."""
        end = time.time() + seconds
        while True:
            if isinstance(d.step("find tip0 class=VxHintWnd parent=$f timeout=100", check=False), wh.StepFailed):
                return True
            if time.time() > end:
                return False
            time.sleep(0.1)

    # Onto Add and off again, to the bar's empty end, within the delay: no
    # tip. (A pass that took the driver longer than the delay proves nothing
    # and is tried again.)
    for attempt in range(4):
        t0 = time.time()
        d.step("mouse $f.3 14 13 move")
        d.step("sync $f")
        hint = vx.status()[0]
        d.step("mouse $f.3 400 13 move")
        if time.time() - t0 < 0.6:
            break
    check(hint == "Add new item.", "the button's hint in the status bar: %r" % hint)
    time.sleep(1.0)
    check(no_tip(0), "a quick pass shows no tip")
    check(vx.status()[0] == "", "the hint goes with the pointer")
    # Resting on Add: the tip after 700 ms, under the pointer.
    d.step("mouse $f.3 14 13 move")
    time.sleep(1.2)
    d.step("find tip class=VxHintWnd parent=$f")
    tip = d.rect("$tip")
    check(d.value("text $tip") == "Add" and tip[2] > 4 and tip[3] > 2, "the tip Add: %r" % (tip,))
    s.shot("tip")
    # Leaving the bar altogether ends it too (the system's leave
    # notification, which may take a moment).
    d.step("mouse $f.1 200 200 move")
    check(no_tip(15), "the tip goes when the pointer leaves")
    # A menu item's hint.
    d.step("send $f WM_MENUSELECT 24332 1")
    check(vx.status()[0] == "Add new item.", "the menu hint: %r" % vx.status())
    d.step("send $f WM_MENUSELECT 0xFFFF0000 0")
    check(vx.status()[0] == "", "gone when the menu closes")
    # The Pause button stays down while paused: of the bar, only its place
    # is drawn otherwise, and as before once resumed (shots taken until the
    # bar shows it).
    bar = d.rect("$f.3")

    def bar_pixels(name):
        shot = s.shot(name)
        return {(x, y): shot.pixel(x, y) for x in range(bar[0], bar[0] + bar[2])
                for y in range(bar[1], bar[1] + bar[3])}

    running = bar_pixels("running")
    vx.command(110)
    d.step("sync $f")
    changed, end = [], time.time() + 15
    while not changed and time.time() < end:
        time.sleep(0.2)
        changed = sorted({x for (x, y), v in bar_pixels("paused").items() if running[(x, y)] != v})
    check(changed and changed[-1] - changed[0] < 40,
          "the Pause button alone is drawn down: columns %r" % (changed[:1] + changed[-1:]))
    vx.command(110)
    d.step("sync $f")
    back, end = False, time.time() + 15
    while not back and time.time() < end:
        time.sleep(0.2)
        back = bar_pixels("resumed") == running
    check(back, "and drawn up again when resumed")
    vx.close()

check.done()
