#!/usr/bin/env python3
"""vxsched's settings file through the program: the defaults of a missing
file, a load-and-close round trip, deleting the last of three items, the
stored time of the last check, a damaged file, a settings file that cannot
be written, the missing spin-button library, and "No item selected"."""
import os
import time

import winharness as wh
from vxwin import Checks, ITEM_KEYS, Vx, item, ttime
import xdnd

NAME = os.environ.get("ZEB_TEST_NAME", "vxsched.window.settings")
check = Checks()

with wh.Session(NAME) as s:
    vx = Vx(s)
    d = vx.d

    # An empty file: the system's default place, 75 x 25 dialog units (7 x
    # 16 per unit here), the tool bar at the top with icons and text, no
    # items, and the last check the start time.
    vx.write_ini("")
    vx.set_clock("1996-05-15 09:00:30")
    vx.start()
    x, y, w, h = d.rect("$f")
    check((w, h) == (525, 400), "the default size is 75 x 25 dialog units: %r" % ((w, h),))
    check(vx.status()[1] == "Completed all scheduled activity", "no items: %r" % vx.status())
    check(d.value("state $f.3").startswith("enabled visible"), "the tool bar shows")
    tb = d.rect("$f.3")
    lst = d.rect("$f.1")
    check(tb[1] < lst[1], "the tool bar is above the list")
    check(vx.close() == "0", "a normal close ends with status 0")
    ini = vx.ini()
    check(ini.get("Startup", "W") == "525" and ini.get("Startup", "H") == "400", "W and H written")
    check(ini.get("Startup", "X") is not None and ini.get("Startup", "Y") is not None, "X and Y written")
    check(ini.get("Startup", "BarButton") == "17" and ini.get("Startup", "BarLocation") == "1",
          "BarButton 17, BarLocation 1")
    check(ini.get("Startup", "PROMPTFORRUN") is None, "PROMPTFORRUN is never written")
    check(ini.get("Items", "Total") == "0", "Total 0")
    t = ttime("1996-05-15 09:00:00")
    check(ini.get("LastTime", "High") == str(t >> 16) and ini.get("LastTime", "Low") == str(t & 0xFFFF),
          "the last check is the start's minute: %s %s" % (ini.get("LastTime", "High"), ini.get("LastTime", "Low")))

    # A round trip: times in their short form come back padded, dates of
    # both centuries and a program that cannot be found stay as stored.
    here = vx.win.lower() + "\\"
    items = [
        dict(WhoAmI="first", IconPath=vx.marker.lower(), WorkDir=here, Arguments="-x \"a b\"", Program=vx.marker.lower(),
             Description="first", Once="7:5", IncBegin="8:0", Date="1/5/96"),
        dict(WhoAmI="second", IconPath=vx.marker.lower(), WorkDir=here, Program=vx.marker.lower(), Description="second", DayFreq="1",
             Date="1/5/2026", TimeFreq="3", IncBegin="08:00", IncEnd="17:00", Interval="1:30", ExBegin="12:0",
             ExEnd="13:00"),
        dict(WhoAmI="offline", IconPath=vx.marker.lower(), WorkDir=here, Program=here + "gone\\tool.exe", Description="offline", DayFreq="3",
             Frequency="2", Days="1", Months="0", Date="12/31/1"),
    ]
    vx.write_ini("[Startup]\r\nX=10\r\nY=20\r\nW=600\r\nH=420\r\nBarButton=1\r\nBarLocation=2\r\n"
                 "PROMPTFORRUN=1\r\n[LastTime]\r\nHigh=0\r\nLow=0\r\n[Items]\r\nTotal=3\r\n" +
                 "".join(item(i, **v) for i, v in enumerate(items)))
    vx.start(find=False)
    box = d.step('box b text~="gone"')
    check(any((here + "gone\\tool.exe") in l for l in box), "the missing program is reported: %r" % box)
    d.step("press $b OK")
    d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % vx.name)
    check(d.rect("$f") == (10, 20, 600, 420), "the window's place and size come from [Startup]")
    tb, lst = d.rect("$f.3"), d.rect("$f.1")
    check(tb[1] > lst[1], "BarLocation 2 puts the tool bar below the list")
    check(d.value("count $f.1") == "3", "three items")
    vx.close()
    ini = vx.ini()
    want = {0: dict(items[0], Once="07:05", IncBegin="08:00", IncEnd="00:00", Interval="00:01",
                    ExBegin="00:00", ExEnd="00:00", ShowState="1", Icon="0", DayFreq="2", Frequency="0",
                    Days="0", Months="0", TimeFreq="1"),
            1: dict(items[1], IncBegin="08:00", Interval="01:30", ExBegin="12:00", Icon="0", ShowState="1",
                    Frequency="0", Days="0", Months="0", Once="10:00"),
            2: dict(items[2], Icon="0", ShowState="1", TimeFreq="1", Once="10:00", IncBegin="00:00",
                    IncEnd="00:00", Interval="00:01", ExBegin="00:00", ExEnd="00:00")}
    for i, w in want.items():
        for k in ITEM_KEYS:
            got = ini.get("Item%d" % i, k)
            if got != w.get(k, ""):
                check(False, "Item%d %s: %r, want %r" % (i, k, got, w.get(k, "")))
        check(ini.keys("Item%d" % i) == ITEM_KEYS, "Item%d's keys in the table's order" % i)
    check(ini.get("Startup", "BarButton") == "1" and ini.get("Startup", "BarLocation") == "2",
          "the tool-bar settings stay")
    check(ini.get("Startup", "PROMPTFORRUN") == "1", "PROMPTFORRUN stays as it was")

    # Deleting the last of three items rewrites Total and removes every key
    # of the third section.
    vx.start(find=False)
    d.step('box b text~="gone"')
    d.step("press $b OK")
    d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % vx.name)
    d.step("send $f.1 LB_SETCURSEL 2")
    vx.command(24339)
    box = d.step('box b title="ZEB Quire Scheduler"')
    check(box[1:] == ["Delete item offline", "[&Yes] [&No]"], "the question: %r" % box)
    d.step("press $b Yes")
    d.step("gone $b")
    d.step("sync $f")
    check(d.value("count $f.1") == "2", "two items left")
    ini = vx.ini()
    check(ini.get("Items", "Total") == "2", "Total 2 at once")
    check(ini.keys("Item2") == [], "the third section has no keys: %r" % ini.keys("Item2"))
    # With nothing selected the command still reaches the program.
    d.step("send $f.1 LB_SETCURSEL -1")
    vx.command(104)
    box = d.step('box b title="ZEB Quire Scheduler"')
    check("No item selected" in box, "Schedule with no selection: %r" % box)
    d.step("press $b OK")
    vx.command(24339)
    box = d.step('box b title="ZEB Quire Scheduler"')
    check("No item selected" in box, "Delete with no selection: %r" % box)
    d.step("press $b OK")
    d.step("gone $b")
    # The keys of the accelerator table: Delete asks about the selected item
    # (with none selected its menu item is disabled, and the key sends
    # nothing), Insert adds one.
    d.step("send $f.1 LB_SETCURSEL 0")
    d.step("key $f.1 Delete")
    box = d.step('box b title="ZEB Quire Scheduler"')
    check(box[1] == "Delete item first", "the Delete key: %r" % box)
    d.step("press $b No")
    d.step("gone $b")
    d.step("key $f.1 Insert")
    d.step("box pd title=Properties")
    d.step("press $pd Cancel")
    d.step("gone $pd")
    vx.close()

    # [LastTime] High 45707 and Low 12345: the check at start offers the
    # first event after that time (1995-12-03 17:58:17).
    vx.write_ini("[LastTime]\r\nHigh=45707\r\nLow=12345\r\n[Items]\r\nTotal=1\r\n" +
                 item(0, WhoAmI="daily", WorkDir=here, Program=vx.marker.lower(), IconPath=vx.marker.lower(),
                      Description="daily", Once="10:00"))
    vx.start(find=False)
    box = d.step('box b text~="missed"')
    check(any("for December 4, 1995 10:00:00 am" in l for l in box), "the missed event after it: %r" % box)
    d.step("press $b No")
    d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % vx.name)
    vx.close()

    # Files dropped on the list, as a file manager drops them: each is
    # looked up and appended with the default schedule, a failed look-up
    # too, and the file is saved.
    vx.write_ini("[Items]\r\nTotal=1\r\n" + item(0, WhoAmI="daily", WorkDir=here, Program=vx.marker.lower(),
                                                 IconPath=vx.marker.lower(), Description="daily"))
    with open(vx.path("no type.xyz"), "w") as f:
        f.write("x")
    vx.set_clock("1996-05-15 09:00:30")
    vx.start()
    x, y, w, h = d.rect("$f.1")[:4]
    how = xdnd.drop(s.env["DISPLAY"], x + w // 2, y + h // 2, [vx.path("marker.exe"), vx.path("no type.xyz")])
    check(how == "dropped", "the drop is taken: %s" % how)
    end = time.time() + 10
    while time.time() < end and d.value("count $f.1") != "3":
        time.sleep(0.1)
    check(d.value("count $f.1") == "3", "two items appended")
    ini = vx.ini()
    check(ini.get("Items", "Total") == "3", "saved at once")
    check(ini.get("Item1", "Program") == vx.marker.lower() and ini.get("Item1", "WhoAmI") == "MARKER",
          "the program, named by its base name")
    check([ini.get("Item1", k) for k in ("DayFreq", "Date", "TimeFreq", "Once")] == ["1", "5/15/96", "1", "08:59"],
          "the default schedule: once, a minute ago")
    check(ini.get("Item2", "Program") == "" and ini.get("Item2", "Description") == "No asscociation for file",
          "a file of no type is added with the look-up's text")
    vx.close()
    os.unlink(vx.path("no type.xyz"))

    # A damaged file: no endless boxes for a huge Total, no crash for wild
    # values, texts taken as they are.
    vx.write_ini("[Items]\r\nTotal=1000000\r\n" +
                 item(0, WhoAmI="%s%n", WorkDir=here, Program=vx.marker.lower(), IconPath=vx.marker.lower(),
                      Description="%s%n%s", DayFreq="7", Days="99", Months="-1", ShowState="0", Icon="-3",
                      Once="99:99", IncBegin="abc", Arguments="a" * 1000))
    vx.start()
    check(d.value("count $f.1") == "1", "one item read")
    vx.close()
    ini = vx.ini()
    check(ini.get("Items", "Total") == "1", "Total written back as 1")
    check(ini.get("Item0", "Description") == "%s%n%s", "a text with %s stays a text")
    check(len(ini.get("Item0", "Arguments", "")) == 254, "arguments cut to 254")
    check(ini.get("Item0", "Icon") == "0" and ini.get("Item0", "ShowState") == "1", "icon and show state")
    extra = sorted(f for f in os.listdir(vx.dir) if f not in ("vxsched.exe", "muscrl32.dll", "marker.exe",
                                                            "clock.txt", "vxsched.ini"))
    check(extra == [], "nothing written beside the settings: %r" % extra)

    # A settings file that cannot be written: said once.
    ro = Vx(s, "readonly", driver=d, prefix="ro")
    os.makedirs(ro.path("vxsched.ini"))
    ro.start(find=False)
    box = ro.d.step('box b text~="settings could not be written"')
    ro.d.step("press $b OK")
    ro.d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % ro.name)
    ro.d.step("post $f WM_CLOSE")
    check(ro.d.value("exit %s" % ro.name) == "0", "one warning, then a normal close")

    # Without the spin-button library the program does not start.
    nospin = Vx(s, "nospin", spin=False, driver=d, prefix="ns")
    nospin.start(find=False)
    box = nospin.d.step('box b text~="Unable to load spin button control"')
    check(any("ZEB Quire Scheduler" in l for l in box), "the box's caption: %r" % box)
    nospin.d.step("press $b OK")
    check(nospin.d.value("exit %s" % nospin.name) == "1", "exit status 1 without muscrl32")

check.done()
