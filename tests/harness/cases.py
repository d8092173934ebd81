#!/usr/bin/env python3
"""Run a table of command-line cases against one program of the suite under Wine.

  cases.py --program PROG.exe [--bin DIR] [--only NAME] TABLE.cases

A table is a text file of cases. Lines starting with '#' outside blocks are
comments. Each case starts with `case NAME`; then, in any order:

  args: WORDS...        arguments, split like a POSIX shell (shlex)
  cmdline: TEXT         the raw Win32 command line instead of args
  env: NAME=VALUE       set on the Win32 side (repeatable)
  unset: NAME           remove from the Win32 environment (repeatable)
  status: N             expected exit status (default 0)
  stdin [MODS]:         block: standard input
  file PATH [MODS]:     block: a file created in the case directory first
  stdout [MODS]:        block: expected standard output (default: empty)
  stderr [MODS]:        block: expected standard error (default: empty)
  expect PATH [MODS]:   block: expected content of a file after the run

A block is the lines that follow, each starting with '|' (one optional blank
after it is dropped). MODS: `crlf` or `lf` say how lines are joined and ended
(stdout/stderr default to crlf, as programs write text mode; inputs to lf);
`raw` joins lines with nothing and reads escapes \\r \\n \\t \\xNN \\\\;
`noeol` leaves the last line unterminated; `ignore` skips the comparison.
In args, cmdline, env and blocks, %DIR% is the case directory and %BIN% the
program directory, both as Win32 paths; %DIR/% and %BIN/% are the same with
"/" for "\\"; %SRC% is the directory of the table itself (for fixtures that
many cases share).

A table without cases is an error, as are two cases of one name, a key other
than args, env and unset given twice in a case, and two file or expect blocks
for one path.
"""
import argparse, os, re, shlex, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
WINERUN = os.path.join(HERE, "winerun")


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


class Block:
    def __init__(self, mods):
        self.mods = set(mods)
        self.lines = []

    def data(self, default_eol):
        if "raw" in self.mods:
            text = "".join(self.lines)
            return unescape(text)
        eol = "\r\n" if "crlf" in self.mods else "\n" if "lf" in self.mods else default_eol
        text = eol.join(self.lines)
        if self.lines and "noeol" not in self.mods:
            text += eol
        return text.encode("latin-1")


def unescape(s):
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            if n == "x" and i + 3 < len(s) + 1:
                out.append(int(s[i + 2:i + 4], 16)); i += 4; continue
            out += {"r": b"\r", "n": b"\n", "t": b"\t", "\\": b"\\", "0": b"\0"}.get(n, ("\\" + n).encode("latin-1"))
            i += 2
            continue
        out += c.encode("latin-1")
        i += 1
    return bytes(out)


class Case:
    def __init__(self, name, where):
        self.name, self.where = name, where
        self.args, self.cmdline, self.env, self.unset = [], None, [], []
        self.status = 0
        self.stdin = None
        self.files, self.expects = [], []
        self.stdout = self.stderr = None
        self.seen = set()   # single keys and paths given so far


def parse(path):
    cases, case, block = [], None, None
    with open(path, encoding="utf-8") as fh:
        for no, line in enumerate(fh, 1):
            line = line.rstrip("\n")
            if block is not None and line.startswith("|"):
                block.lines.append(line[2:] if line.startswith("| ") else line[1:])
                continue
            block = None
            s = line.strip()
            if not s or s.startswith("#"):
                continue
            where = f"{path}:{no}"
            if s.startswith("case "):
                name = s[5:].strip()
                first = next((c for c in cases if c.name == name), None)
                if first:
                    sys.exit(f"{where}: case {name} again (first at {first.where})")
                case = Case(name, where)
                cases.append(case)
                continue
            if case is None:
                sys.exit(f"{where}: text before the first case")
            m = re.match(r"(\w[\w-]*)((?:\s+[^:\s]+)*)\s*:\s?(.*)$", s)
            if not m:
                sys.exit(f"{where}: cannot read this line")
            key, rest, value = m.group(1), m.group(2).split(), m.group(3)
            if key not in ("args", "env", "unset"):
                once = (key, rest[0]) if key in ("file", "expect") and rest else key
                if once in case.seen:
                    what = f"{key} {rest[0]}" if isinstance(once, tuple) else key
                    sys.exit(f"{where}: {what} given twice in case {case.name}")
                case.seen.add(once)
            if key == "args":
                case.args += shlex.split(value)
            elif key == "cmdline":
                case.cmdline = value
            elif key == "env":
                case.env.append(value)
            elif key == "unset":
                case.unset.append(value)
            elif key == "status":
                case.status = int(value, 0)
            elif key in ("stdin", "stdout", "stderr"):
                block = Block(rest)
                setattr(case, key, block)
            elif key in ("file", "expect"):
                if not rest:
                    sys.exit(f"{where}: {key} needs a path")
                block = Block(rest[1:])
                (case.files if key == "file" else case.expects).append((rest[0], block))
            else:
                sys.exit(f"{where}: unknown key {key}")
    if not cases:
        sys.exit(f"{path}: no cases")
    return cases


SRC = ""


def subst(text, d, bindir):
    return (text.replace("%SRC%", SRC).replace("%DIR/%", winpath(d).replace("\\", "/"))
            .replace("%BIN/%", winpath(bindir).replace("\\", "/"))
            .replace("%DIR%", winpath(d)).replace("%BIN%", winpath(bindir)))


def show(b):
    return repr(b)[2:-1] if b is not None else "(none)"


def run(case, prog, bindir, scratch):
    d = os.path.join(scratch, re.sub(r"[^\w.-]", "_", case.name))
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    for p, b in case.files:
        full = os.path.join(d, p)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as fh:
            fh.write(subst(b.data("\n").decode("latin-1"), d, bindir).encode("latin-1"))
    launch = [WINERUN, os.path.join(bindir, "zlaunch.exe")]
    for e in case.env:
        launch += ["-e", subst(e, d, bindir)]
    for u in case.unset:
        launch += ["-u", u]
    statf = os.path.join(d, ".status")
    launch += ["-s", winpath(statf)]
    if case.cmdline is not None:
        launch += ["-l", subst(case.cmdline, d, bindir).replace("%PROG%", winpath(prog))]
    launch += ["--", winpath(prog)] + [subst(a, d, bindir) for a in case.args]
    stdin = case.stdin.data("\n") if case.stdin else b""
    try:
        r = subprocess.run(launch, input=stdin, capture_output=True, cwd=d, timeout=120)
    except subprocess.TimeoutExpired:
        return [f"{case.where}: case {case.name}: timed out"]
    problems = []
    try:
        code = int(open(statf).read(), 16)
    except (OSError, ValueError):
        code = None
        problems.append(f"no exit status (launcher said: {r.stderr.decode('latin-1')[-300:]!r})")
    if code is not None and code != (case.status & 0xFFFFFFFF):
        problems.append(f"status {code:#x}, want {case.status}")
    for name, got, want in (("stdout", r.stdout, case.stdout), ("stderr", r.stderr, case.stderr)):
        if want is not None and "ignore" in want.mods:
            continue
        exp = subst(want.data("\r\n").decode("latin-1"), d, bindir).encode("latin-1") if want else b""
        if got != exp:
            problems.append(f"{name}:\n      got  {show(got)}\n      want {show(exp)}")
    for p, b in case.expects:
        try:
            got = open(os.path.join(d, p), "rb").read()
        except OSError:
            got = None
        exp = subst(b.data("\n").decode("latin-1"), d, bindir).encode("latin-1")
        if got != exp:
            problems.append(f"file {p}:\n      got  {show(got)}\n      want {show(exp)}")
    if problems:
        return [f"{case.where}: case {case.name}:"] + ["    " + p for p in problems]
    shutil.rmtree(d, ignore_errors=True)
    return []


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--bin")
    ap.add_argument("--only")
    ap.add_argument("table")
    a = ap.parse_args()
    prog = os.path.abspath(a.program)
    bindir = a.bin or os.path.dirname(prog)
    global SRC
    SRC = winpath(os.path.dirname(os.path.abspath(a.table)))
    cases = parse(a.table)
    if a.only:
        cases = [c for c in cases if c.name == a.only]
        if not cases:
            sys.exit(f"{a.table}: no case {a.only}")
    scratch = os.path.join(os.getcwd(), "cases-" + os.path.splitext(os.path.basename(a.table))[0])
    os.makedirs(scratch, exist_ok=True)
    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda c: run(c, prog, bindir, scratch), cases))
    failed = [r for r in results if r]
    for r in failed:
        print("\n".join(r))
    print(f"{len(cases) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
