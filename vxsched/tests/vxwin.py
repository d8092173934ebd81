"""Helpers of vxsched's window tests: a copy of the program (with the test
clock), its spin-button library and the marker in the test's directory, the
clock file, the settings file read and written by key, and the checks'
report."""
import datetime
import os
import shutil
import time

import winharness as wh

EPOCH = datetime.datetime(1901, 1, 1)


def ttime(text):
    """The program's time value of a "YYYY-MM-DD HH:MM:SS" text."""
    t = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    return int((t - EPOCH).total_seconds())


def parse_ini(text):
    """Sections and keys as the profile calls read them (first of a name
    wins, any case), kept in file order."""
    sections, order, cur = {}, [], None
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("[") and "]" in line:
            name = line[1:line.rindex("]")]
            if name.lower() in sections:
                cur = None
                continue
            cur = {}
            sections[name.lower()] = cur
            order.append(name)
            continue
        if cur is None or "=" not in line:
            continue
        k, v = line.split("=", 1)
        k = k.strip()
        if k.lower() not in cur:
            cur[k.lower()] = (k, v.strip())
    return sections, order


class Ini:
    def __init__(self, text):
        self.sections, self.order = parse_ini(text)

    def get(self, section, key, default=None):
        s = self.sections.get(section.lower())
        if s is None or key.lower() not in s:
            return default
        return s[key.lower()][1]

    def keys(self, section):
        s = self.sections.get(section.lower())
        return [k for k, _ in s.values()] if s else []

    def has(self, section):
        return section.lower() in self.sections


ITEM_KEYS = ["WhoAmI", "IconPath", "WorkDir", "Arguments", "Program", "Description", "ShowState", "Icon",
             "DayFreq", "Frequency", "Days", "Months", "Date", "TimeFreq", "Once", "IncBegin", "IncEnd",
             "Interval", "ExBegin", "ExEnd"]


def item(index, **values):
    """An item section; keys not given take neutral values."""
    v = dict(WhoAmI="", IconPath="", WorkDir="", Arguments="", Program="", Description="", ShowState="1",
             Icon="0", DayFreq="2", Frequency="0", Days="0", Months="0", Date="1/5/96", TimeFreq="1",
             Once="10:00", IncBegin="00:00", IncEnd="00:00", Interval="00:01", ExBegin="00:00", ExEnd="00:00")
    v.update(values)
    return "[Item%d]\r\n" % index + "".join("%s=%s\r\n" % (k, v[k]) for k in ITEM_KEYS)


class Checks:
    def __init__(self):
        self.problems = []
        self.t0 = time.time()

    def __call__(self, cond, what):
        print("%6.1f %s%s" % (time.time() - self.t0, "ok   " if cond else "FAIL ", what), flush=True)
        if not cond:
            self.problems.append(what)

    def done(self):
        if self.problems:
            print("%d check(s) failed:" % len(self.problems))
            for p in self.problems:
                print("  " + p)
            raise SystemExit(1)
        print("all checks passed")


class Vx:
    """vxsched_clock.exe (as vxsched.exe), muscrl32.dll and the marker in a
    directory of the session (the test's directory, or a subdirectory).
    Several of them share one driver (driver=): their programs get names of
    their own (prefix=)."""

    def __init__(self, session, sub=None, spin=True, driver=None, prefix="vx"):
        self.s = session
        self.dir = os.path.join(session.workdir, sub) if sub else session.workdir
        os.makedirs(self.dir, exist_ok=True)
        self.win = wh.winpath(self.dir)
        bin_ = os.path.join(session.build, "bin")
        shutil.copy(os.path.join(bin_, "vxsched_clock.exe"), os.path.join(self.dir, "vxsched.exe"))
        if spin:
            shutil.copy(os.path.join(bin_, "muscrl32.dll"), os.path.join(self.dir, "muscrl32.dll"))
        shutil.copy(os.path.join(bin_, "vxsched_marker.exe"), os.path.join(self.dir, "marker.exe"))
        self.marker = self.win + "\\marker.exe"
        # One driver for the whole session: the programs it starts inherit
        # its output, which a second driver's end would wait for.
        self.d = driver or session.driver()
        # Steps wait up to 30 s for what they wait on: a loaded machine can
        # take seconds to start a program or show a box.
        if not driver:
            self.d.step("timeout 30000")
        self.runs = 0
        self.prefix = prefix
        self.set_clock("1996-05-15 09:00:00")

    def path(self, name):
        return os.path.join(self.dir, name)

    def set_clock(self, text):
        """The test clock's time; the program reads it at its next tick."""
        tmp = self.path("clock.tmp")
        with open(tmp, "w") as f:
            f.write(text + "\n")
        os.replace(tmp, self.path("clock.txt"))

    def write_ini(self, text):
        with open(self.path("vxsched.ini"), "w", newline="") as f:
            f.write(text)

    def ini(self):
        try:
            with open(self.path("vxsched.ini"), newline="") as f:
                return Ini(f.read())
        except OSError:
            return Ini("")

    def log(self):
        try:
            with open(self.path("marker.log"), newline="") as f:
                return [l for l in f.read().split("\r\n") if l]
        except OSError:
            return []

    def wait_log(self, n, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            if len(self.log()) >= n:
                return True
            time.sleep(0.1)
        return len(self.log()) >= n

    def start(self, args="", find=True, name=None, clock=True):
        """Starts the program (name: its driver name, "vx1", "vx2"... by
        default) and, with find, binds $f to its frame (without arguments,
        once the frame shows its next event)."""
        self.runs += 1
        name = name or "%s%d" % (self.prefix, self.runs)
        env = "'env=ZEBVX_CLOCK=%s\\clock.txt' " % self.win if clock else ""
        cmd = "start name=%s 'dir=%s' %s" % (name, self.win, env)
        if args:
            cmd += 'cmdline=%s' % wh_quote('"%s\\vxsched.exe" %s' % (self.win, args))
        else:
            cmd += "-- '%s\\vxsched.exe'" % self.win
        self.d.step(cmd)
        self.name = name
        if find:
            self.d.step("find f class=ZEBVX_SCHEDULER_CLASS proc=%s" % name)
            # The first check's display update comes just after the frame
            # shows (a command line's dialog after it: that one is found by
            # its caller).
            if not args:
                self.wait_status()
        return name

    def wait_state(self, word, present=True, seconds=15):
        """Waits until the frame's state has (or, present=False, lacks) word."""
        end = time.time() + seconds
        while time.time() < end:
            if (word in self.d.value("state $f")) == present:
                return True
            time.sleep(0.1)
        return False

    def wait_status(self, seconds=20):
        """Waits until the display update has filled the next-event pane."""
        end = time.time() + seconds
        while time.time() < end and not self.status()[1]:
            time.sleep(0.05)

    def close(self, name=None):
        """Closes the frame and answers the exit status."""
        self.d.step("post $f WM_CLOSE")
        return self.d.value("exit %s" % (name or self.name))

    def status(self):
        """The status bar's two panes (the message pane, the next event)."""
        parts = self.d.value("text $f.2").split("\t")
        return (parts + ["", ""])[:2]

    def command(self, n):
        self.d.step("command $f %d" % n)


def wh_quote(text):
    """A driver word holding text as it stands (single quotes, literal)."""
    if "'" not in text:
        return "'" + text + "'"
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
