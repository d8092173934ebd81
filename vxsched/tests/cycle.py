#!/usr/bin/env python3
"""vxsched's check cycle with the test clock and the marker: a due run at its
minute and never twice, Pause and resume, missed events offered once with
the note, PROMPTFORRUN 0, a program gone before its time, the status pane,
the minimised caption and system menu, the paused caption, and the check
cycle going on under the box of a missing help file."""
import os
import time

import winharness as wh
from vxwin import Checks, Vx, item, ttime

NAME = os.environ.get("ZEB_TEST_NAME", "vxsched.window.cycle")
check = Checks()
TITLE = "ZEB Quire Scheduler"


def last_time(text):
    t = ttime(text)
    return "[LastTime]\r\nHigh=%d\r\nLow=%d\r\n" % (t >> 16, t & 0xFFFF)


with wh.Session(NAME) as s:
    vx = Vx(s)
    d = vx.d
    here = vx.win.lower() + "\\"
    marker = vx.marker.lower()

    def marked(**v):
        base = dict(WorkDir=here, Program=marker, IconPath=marker)
        base.update(v)
        return base

    wait_state = vx.wait_state

    def wait_restored():
        return wait_state("minimised", present=False)

    def caption():
        return d.value("text $f")

    def minimise():
        """Minimises the frame; answers whether it is, with its caption."""
        d.step("post $f WM_SYSCOMMAND 0xF020")
        ok = wait_state("minimised")
        d.step("sync $f")
        return ok, caption()

    def one(**v):
        vx.write_ini("[Items]\r\nTotal=1\r\n" + item(0, **marked(**v)))

    # ------------------------------------------------------------ due run
    one(WhoAmI="due", Description="due", Arguments="due-run", Once="10:00")
    vx.set_clock("1996-05-15 09:59:58")
    vx.start()
    check(vx.status()[1] == "Next event is due on May 15, 1996 10:00:00 am", "the next event: %r" % vx.status())
    # Minimised: the next event today in the caption, "P&ause" once in the
    # system menu; restored: the title and the standard system menu.
    ok, text = minimise()
    check(ok and text == "due@10:00", "the minimised caption: %r" % text)
    sysmenu = d.step("sysmenu $f")
    check(sum("P&ause" in l for l in sysmenu) == 1, "P&ause in the system menu once: %r" % sysmenu)
    d.step("post $f WM_SYSCOMMAND 0xF120")
    check(wait_restored(), "restored")
    d.step("sync $f")
    check(caption() == TITLE, "the restored caption: %r" % caption())
    check(not any("P&ause" in l for l in d.step("sysmenu $f")), "the standard system menu again")

    vx.set_clock("1996-05-15 10:00:00")
    # At the next one-second tick (waited for longer on a loaded machine).
    check(vx.wait_log(1, 20), "the item runs at 10:00")
    log = vx.log()
    check(log == [vx.win + "\tdue-run"] or [l.lower() for l in log] == [here.rstrip("\\") + "\tdue-run"],
          "the marker saw its directory and arguments: %r" % log)
    # Pause and resume within the minute: checked again, not run again.
    vx.command(110)
    d.step("sync $f")
    check(caption() == TITLE + " - [Paused]", "paused caption: %r" % caption())
    check(d.value("menu $f 110") == "enabled checked P&ause", "the menu item is checked while paused")
    vx.command(110)
    d.step("sync $f")
    check(caption() == TITLE, "resumed caption: %r" % caption())
    vx.set_clock("1996-05-15 10:00:40")
    time.sleep(1.5)
    vx.set_clock("1996-05-15 10:01:00")
    time.sleep(1.5)
    check(len(vx.log()) == 1, "never twice for one event: %r" % vx.log())
    # Past the day's event: tomorrow's is no event of today.
    ok, text = minimise()
    check(ok and text == "No events", "no event today: %r" % text)
    # Paused while minimised, then restored: the paused caption.
    vx.command(110)
    d.step("sync $f")
    d.step("post $f WM_SYSCOMMAND 0xF120")
    check(wait_restored(), "restored while paused")
    d.step("sync $f")
    check(caption() == TITLE + " - [Paused]", "a paused frame restored: %r" % caption())
    vx.command(110)
    vx.close()

    # ------------------------------------------------------------ missed events
    # Stopped from 09:00 to 12:00 with an hourly item from 08:00 to 17:00:
    # one question, for 10:00, with the note; 11:00 is not offered.
    hourly = item(0, **marked(WhoAmI="hourly", Description="hourly", Arguments="hourly", TimeFreq="3",
                              IncBegin="08:00", IncEnd="17:00", Interval="01:00"))
    for answer in ("No", "Yes"):
        before = len(vx.log())
        vx.write_ini(last_time("1996-05-15 09:00:00") + "[Items]\r\nTotal=1\r\n" + hourly)
        vx.set_clock("1996-05-15 12:00:30")
        vx.start(find=False)
        box = d.step('box b text~="missed the scheduled event"')
        check(box[1] == "hourly missed the scheduled event\n for May 15, 1996 10:00:00 am\n\n Do you wish to run "
              "it now? \n\nNote: More events for this item\n may have been missed.", "the question: %r" % box)
        d.step("press $b %s" % answer)
        d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % vx.name)
        time.sleep(1.5)
        d.step("sync $f")   # a second question would fail this step
        ran = vx.wait_log(before + 1, 20) if answer == "Yes" else len(vx.log()) == before
        check(ran, "%s %s the missed event" % (answer, "starts" if answer == "Yes" else "skips"))
        check(len(vx.log()) == before + (1 if answer == "Yes" else 0), "11:00 is not offered")
        vx.close()

    # Without asking: PROMPTFORRUN 0 starts the missed event.
    before = len(vx.log())
    vx.write_ini("[Startup]\r\nPROMPTFORRUN=0\r\n" + last_time("1996-05-15 09:00:00") +
                 "[Items]\r\nTotal=1\r\n" + hourly)
    vx.set_clock("1996-05-15 12:00:30")
    vx.start()
    check(vx.wait_log(before + 1, 20), "PROMPTFORRUN 0 starts it without a question")
    vx.close()

    # ------------------------------------------------------------ a program gone
    import shutil
    shutil.copy(vx.path("marker.exe"), vx.path("gone.exe"))
    gone = here + "gone.exe"
    vx.write_ini("[Items]\r\nTotal=1\r\n" + item(0, WhoAmI="gone", Description="gone", WorkDir=here,
                                                 Program=gone, IconPath=marker, Once="10:00"))
    vx.set_clock("1996-05-16 09:59:58")
    vx.start()
    os.unlink(vx.path("gone.exe"))
    vx.set_clock("1996-05-16 10:00:00")
    box = d.step('box b text~="Could not execute item"')
    check(box[1] == "File was not found.\r\nCould not execute item\n%s\nFile was not found." % gone,
          "the failure: %r" % box)
    d.step("press $b OK")
    time.sleep(1.5)
    d.step("sync $f")
    vx.close()

    # ------------------------------------------------------------ all over
    one(WhoAmI="over", Description="over", DayFreq="1", Date="5/14/96")
    vx.set_clock("1996-05-16 10:00:00")
    vx.start()
    check(vx.status()[1] == "Completed all scheduled activity", "all over: %r" % vx.status())
    ok, text = minimise()
    check(ok and text == "No events", "the minimised caption: %r" % text)
    vx.close()

    # ------------------------------------------------------------ help without its file
    # The program says so in a box of its own, and the schedule goes on
    # under it (Wine's help viewer would ask while the program waits).
    before = len(vx.log())
    one(WhoAmI="helped", Description="helped", Arguments="under-help", Once="10:00")
    vx.set_clock("1996-05-17 09:59:58")
    vx.start()
    vx.command(998)
    box = d.step('box b text~="File was not found."')
    check([l.lower() for l in box[1:]] == ["file was not found.\r" + here + "vxsched.hlp", "[ok]"],
          "the missing help file: %r" % box)
    vx.set_clock("1996-05-17 10:00:00")
    check(vx.wait_log(before + 1, 20), "the item runs while the box is up")
    d.step("press $b OK")
    d.step("gone $b")
    # The dialogs' Help buttons the same way.
    d.step("send $f.1 LB_SETCURSEL 0")
    vx.command(104)
    d.step("box sd title=Schedule")
    d.step("press $sd 998")
    box = d.step('box b text~="File was not found."')
    d.step("press $b OK")
    d.step("gone $b")
    d.step("press $sd Cancel")
    d.step("gone $sd")
    vx.close()

check.done()
