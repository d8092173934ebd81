"""Helpers of the window front end's tests: the console window's test hook
(ZEB_TEST_QUERY through the window driver's `query` step), parsed, and
waiting until it shows something.

    h = hook(d, "$con")
    h.row(0), h.rows, h.cursor, h.cell, h.termios, h.values["ring"]
"""
import os, re, sys, time

import winharness as wh  # noqa: F401  (the tests import both)


def _unescape(s):
    return re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), s)


class Hook:
    def __init__(self, text):
        self.text = text
        self.values = {}
        self.grid = {}
        self.attrs = {}
        for line in text.split("\n"):
            if not line:
                continue
            key, _, rest = line.partition(" ")
            if key == "row":
                n, _, cells = rest.partition(" ")
                self.grid[int(n)] = _unescape(cells)
            elif key == "attr":
                n, _, cells = rest.partition(" ")
                self.attrs[int(n)] = cells
            else:
                self.values[key] = rest

    def num(self, key, i=0):
        return int(self.values[key].split()[i])

    def nums(self, key):
        return [int(v, 0) if v.startswith("0x") else int(v) for v in self.values[key].split()]

    @property
    def rows(self):
        return self.num("rows")

    @property
    def cols(self):
        return self.num("cols")

    @property
    def cursor(self):
        return tuple(self.nums("cursor"))

    @property
    def cell(self):
        return tuple(self.nums("cell"))

    @property
    def termios(self):
        v = self.values["termios"].split()
        return [int(x, 16) for x in v[:4]] + [int(x) for x in v[4:]]

    def row(self, i):
        return self.grid[i].rstrip(" ")

    def screen(self):
        return "\n".join("%2d|%s" % (i, self.row(i)) for i in sorted(self.grid))

    def find(self, text):
        """The first row holding text, or -1."""
        for i in sorted(self.grid):
            if text in self.grid[i]:
                return i
        return -1


def write(s, name, data):
    """A file of the session's working directory."""
    with open(os.path.join(s.workdir, name), "wb") as f:
        f.write(data)


def read(s, name):
    with open(os.path.join(s.workdir, name), "rb") as f:
        return f.read()


def hook(d, w, lparam=0):
    vals = d.step("query %s ZEB_TEST_QUERY %d" % (w, lparam))
    return Hook(vals[1] if len(vals) > 1 else "")


def until(d, w, pred, what, timeout=40):
    """Polls the hook until pred(hook) holds; fails with the screen."""
    deadline = time.time() + timeout
    while True:
        h = hook(d, w)
        if pred(h):
            return h
        if time.time() > deadline:
            raise AssertionError("timed out waiting for %s; the console shows:\n%s" % (what, h.screen()))
        time.sleep(0.05)


def crop(shot, x, y, w, h):
    """The pixels of a screen rectangle, row by row."""
    rows = list(shot.rgb_rows())
    return [r[x * 3:(x + w) * 3] for r in rows[y:y + h]]


def check(cond, what, h=None):
    if not cond:
        raise AssertionError(what + ("\nthe console shows:\n" + h.screen() if h else ""))


def run_parts(parts, default_name):
    """Runs the part named by the first argument in a session of its own;
    a failed check leaves a screenshot."""
    part = sys.argv[1]
    with wh.Session(os.environ.get("ZEB_TEST_NAME", default_name + part)) as s:
        d = s.driver()
        try:
            parts[part](s, d)
        except AssertionError:
            try:
                s.shot("failure")
            except Exception:
                pass
            raise
