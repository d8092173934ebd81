"""What duo32's window tests share: a session, fixture files, duo.ini,
starting the viewer and finding its windows, and the checks' report."""
import configparser, os, re, sys, time

import winharness as wh

FRAME = 'class="ZEB Duoscope"'


class Duo:
    def __init__(self, name=None):
        self.name = name or os.environ.get("ZEB_TEST_NAME", "duo32.window")
        self.s = wh.Session(self.name)
        self.d = self.s.driver()
        self.problems = []
        self.runs = 0

    # ---- fixtures

    def path(self, name):
        return os.path.join(self.s.workdir, name)

    def win(self, name):
        return wh.winpath(self.path(name))

    def write(self, name, lines, crlf=False):
        """A text file of lines (a list, or a text as it is)."""
        data = lines if isinstance(lines, str) else "".join(l + ("\r\n" if crlf else "\n") for l in lines)
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data.encode("latin-1"))

    def read(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except OSError:
            return None

    @property
    def ini_path(self):
        return os.path.join(self.s.vars["UWINDOWS"], "duo.ini")

    def set_ini(self, text):
        with open(self.ini_path, "w", newline="\r\n") as f:
            f.write(text)

    def clear_ini(self):
        if os.path.exists(self.ini_path):
            os.unlink(self.ini_path)

    def ini(self):
        cp = configparser.RawConfigParser(strict=False)
        cp.optionxform = str
        try:
            with open(self.ini_path, encoding="latin-1") as f:
                cp.read_string(f.read())
        except OSError:
            pass
        return cp

    def ini_value(self, section, key):
        cp = self.ini()
        return cp.get(section, key) if cp.has_option(section, key) else None

    # ---- running

    def start(self, *args, name=None, dir=None, cmdline=None):
        """Starts duo32 (in the test's directory unless dir) and binds its frame
        as $f (or $NAME)."""
        self.runs += 1
        proc = name or "r%d" % self.runs
        where = dir or self.s.workdir
        if cmdline is not None:
            self.d.step('start name=%s dir=\'%s\' cmdline="%s"' % (proc, wh.winpath(where),
                        ('"' + self.s.vars["BIN"] + '\\duo32.exe" ' + cmdline).replace("\\", "\\\\").replace('"', '\\"')))
        else:
            words = " ".join('"%s"' % a.replace("\\", "\\\\") for a in args)
            self.d.step('start name=%s dir=\'%s\' -- "%%BIN%%\\duo32.exe" %s' % (proc, wh.winpath(where), words))
        return proc

    def frame(self, bind="f", proc=None):
        self.d.step("find %s %s %s" % (bind, FRAME, "proc=" + proc if proc else ""))

    def child(self, bind="c", title=None, frame="f", timeout=10000):
        t = ' title="%s"' % title if title else ""
        self.d.step("find %s parent=$%s class=ZEB_DIFFKID%s timeout=%d" % (bind, frame, t, timeout))

    def compare(self, name1, name2, frame="f"):
        """File/Compare with two names typed into its dialog and OK."""
        self.d.step("command $%s 1100" % frame)
        self.d.step('box cmp title="Compare Files"')
        self.d.step("settext $cmp.201 %s" % name1)
        self.d.step("settext $cmp.202 %s" % name2)
        self.d.step("press $cmp OK")
        self.d.step("gone $cmp")

    def step(self, text, **kw):
        return self.d.step(text, **kw)

    def value(self, text):
        return self.d.value(text)

    def command(self, n, frame="f"):
        self.d.step("command $%s %d" % (frame, n))
        self.d.step("sync $%s" % frame)

    def xclick(self, ref, x, y, *mods):
        """A real click on the X server at a client point of ref, with keys
        held (GetAsyncKeyState sees keys only from the X server)."""
        sx, sy = map(int, self.d.value("point %s %d %d" % (ref, x, y)).split())
        self.s.xdo("mousemove", str(sx), str(sy))
        for m in mods:
            self.s.xdo("keydown", m)
        self.s.xdo("click", "1")
        for m in reversed(mods):
            self.s.xdo("keyup", m)

    def close(self, proc, frame="f"):
        """Closes the frame through its close box's message; answers the exit status."""
        self.d.step("post $%s WM_CLOSE" % frame)
        return self.d.value("exit %s" % proc)

    # ---- report

    def check(self, cond, what):
        print(("ok   " if cond else "FAIL ") + what, flush=True)
        if not cond:
            self.problems.append(what)

    def finish(self):
        self.s.close()
        if self.problems:
            print("%d checks failed" % len(self.problems))
        sys.exit(1 if self.problems else 0)
