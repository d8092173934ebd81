#!/usr/bin/env python3
"""vxsched's command line and single instance: -p with -s adds an item named
after the program and leaves the scheduler minimised; the same line edits
it; two items of that name bring the warning; -n adds; invalid lines; -M,
-X, -*, -h; a second start hands its line over (or raises the window) and ends;
a busy receiver and wrong hand-over blocks."""
import os
import shutil
import time

import winharness as wh
from vxwin import Checks, Vx, item

NAME = os.environ.get("ZEB_TEST_NAME", "vxsched.window.cmdline")
check = Checks()
TITLE = "ZEB Quire Scheduler"

with wh.Session(NAME) as s:
    vx = Vx(s)
    d = vx.d
    here = vx.win.lower() + "\\"
    marker = vx.marker.lower()
    shutil.copy(os.path.join(s.build, "bin", "vxsched_sender.exe"), vx.path("sender.exe"))

    def state():
        return d.value("state $f")

    wait_state = vx.wait_state

    def schedule_box():
        """The Schedule dialog of the last start, and its frame as $f (the
        dialog may show before the driver sees the frame)."""
        box = d.step('box sd title=Schedule')
        d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % vx.name)
        return box

    def schedule_ok():
        """The Schedule dialog opens; OK, then the confirmation."""
        schedule_box()
        d.step("press $sd OK")
        return d.step('box ok text~="is now scheduled to execute on"')

    def send(mode, text=""):
        r = s.wine(vx.win + "\\sender.exe", mode, text)
        return r.stdout.decode().strip()

    vx.set_clock("1996-05-15 09:00:30")

    # -p PROGRAM -s: the Schedule dialog, then an item named after the
    # program, the confirmation, and the scheduler minimised.
    vx.start('-p "%s" -s' % vx.marker, find=False)
    box = schedule_ok()
    check(box[1] == marker + " is now scheduled to execute on May 15, 1996 8:59:00 am",
          "the confirmation: %r" % box)
    d.step("press $ok OK")
    check(wait_state("minimised"), "the scheduler is left minimised")
    vx.close()
    ini = vx.ini()
    check(ini.get("Items", "Total") == "1", "one item added")
    check(ini.get("Item0", "WhoAmI") == marker and ini.get("Item0", "Program") == marker,
          "named after the program: %r" % ini.get("Item0", "WhoAmI"))
    check(ini.get("Item0", "WorkDir") == here, "its directory: %r" % ini.get("Item0", "WorkDir"))

    # The same line again edits that item.
    vx.start('-p "%s" -s' % vx.marker, find=False)
    box = schedule_ok()
    d.step("press $ok OK")
    vx.close()
    check(vx.ini().get("Items", "Total") == "1", "the same line edits, adds nothing")

    # Two items of that name: the warning names the count first.
    vx.write_ini("[Items]\r\nTotal=2\r\n" +
                 item(0, WhoAmI=marker, Program=marker, WorkDir=here, IconPath=marker) +
                 item(1, WhoAmI=marker, Program=marker, WorkDir=here, IconPath=marker))
    vx.start('-p "%s" -s' % vx.marker, find=False)
    box = d.step('box w text~="events scheduled already"')
    check(box[1] == ("%s has 2 events scheduled already.\nCurrenty modifing the first %s event in the schedule "
                     "list.\nPlease use the ZEB Scheduler program to modify the others." % (marker, marker)),
          "the warning: %r" % box)
    d.step("press $w OK")
    schedule_box()
    d.step("press $sd Cancel")
    check(wait_state("minimised"), "Cancel still leaves the window minimised")
    vx.close()
    check(vx.ini().get("Items", "Total") == "2", "Cancel changes nothing")

    # -n always adds; -d names the item (cut to 25 characters).
    vx.start('-n -p "%s" -d %s -s' % (vx.marker, "d" * 1000), find=False)
    box = schedule_ok()
    check(box[1].startswith("d" * 25 + " is now scheduled"), "named by the description: %r" % box[1][:60])
    d.step("press $ok OK")
    vx.close()
    ini = vx.ini()
    check(ini.get("Items", "Total") == "3" and ini.get("Item2", "Description") == "d" * 25, "-n added a third")

    # Invalid lines: the whole text in the box, no dialog, the window left
    # as it is.
    for line in ("-x", "-s -p", '-p "%s\\missing.exe" -s' % vx.win, '-p "%s -s' % vx.marker, "-q -s"):
        vx.start(line, find=False)
        box = d.step('box bad text~="Invalid Command Line"')
        check(box[1] == "Invalid Command Line: " + line, "invalid: %r" % box[1])
        d.step("press $bad OK")
        d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % vx.name)
        d.step("sync $f")
        check("minimised" not in state(), "not minimised after %r" % line)
        vx.close()

    # -M maximises, -* leaves the window alone, -X ends the scheduler.
    vx.start("-M")
    check(wait_state("maximised"), "-M maximises")
    vx.close()
    vx.start("-* -h 12345678 -H abc")
    d.step("sync $f")
    time.sleep(0.5)
    check("minimised" not in state() and "maximised" not in state(), "-* leaves the window as it was")
    vx.close()
    # -h of a window: that window is brought to the top at the end.
    d.step("start name=probe -- '%s'" % wh.winpath(os.path.join(s.build, "bin", "windrive_probe.exe")))
    d.step("find p proc=probe")
    d.step("tree $p")
    # The tree's first line: "| 0xHANDLE id=... CLASS TEXT".
    report = d.log[len(d.log) - 1 - d.log[::-1].index("> tree $p"):]
    probe = int(next(l for l in report if l.startswith("| 0x")).split()[1], 16)
    vx.start("-* -h %d" % probe)
    end = time.time() + 20
    while time.time() < end and d.value("text $fore") != "Probe":
        time.sleep(0.1)
    check(d.value("text $fore") == "Probe", "-h brings its window to the top: %r" % d.value("text $fore"))
    vx.close()
    d.step("kill probe")
    vx.start("-X", find=False)
    check(d.value("exit %s" % vx.name) == "0", "-X ends the scheduler")

    # A second start while one runs: its line reaches the running one, whose
    # dialog opens; the second ends; one process stays.
    first = vx.start()
    second = vx.start('-p "%s" -s' % vx.marker, find=False)
    d.step('box w text~="has 2 events scheduled already"')
    d.step("press $w OK")
    d.step('box sd title=Schedule')
    check(d.value("exit %s" % second) == "0", "the second start ends")
    # While that dialog is open the running scheduler is busy: a third start
    # is told so.
    third = vx.start('-p "%s" -s' % vx.marker, find=False)
    box = d.step('box pm text~="Post Message Failed"')
    d.step("press $pm OK")
    check(d.value("exit %s" % third) == "0", "a start that finds the scheduler busy ends")
    d.step("press $sd OK")
    d.step('box ok text~="is now scheduled"')
    d.step("press $ok OK")
    # The handed-over line ends in " -*": the window stays as it was.
    d.step("sync $f")
    time.sleep(0.5)
    check("minimised" not in state(), "a handed-over line leaves the window as it was")
    running = [p for p in s.processes() if "vxsched.exe" in p[1].lower()]
    check(len(running) == 1, "one scheduler runs: %r" % running)
    # Blocks that are no command line are ignored.
    check(send("wrong", "-p x -s") == "0", "another dwData is ignored")
    check(send("empty") == "0", "an empty block is ignored")
    check(send("nonul", "-p x -s") == "0", "a block without its NUL is ignored")
    d.step("sync $f")
    # Without arguments a second start restores the running scheduler.
    d.step("post $f WM_SYSCOMMAND 0xF020")
    check(wait_state("minimised"), "minimised")
    again = vx.start(find=False)
    check(d.value("exit %s" % again) == "0", "the second start without arguments ends")
    check(wait_state("minimised", present=False), "and the running scheduler is restored")
    vx.close(first)
    check(vx.ini().get("Items", "Total") == "3", "the handed-over line edited the item")

    # A line of thousands of characters.
    vx.start('-n -p "%s" -a %s -s' % (vx.marker, "a" * 30000), find=False)
    schedule_box()
    d.step("press $sd OK")
    d.step('box ok text~="is now scheduled"')
    d.step("press $ok OK")
    vx.close()
    check(vx.ini().get("Item3", "Arguments") == "a" * 254, "arguments cut to 254")

check.done()
