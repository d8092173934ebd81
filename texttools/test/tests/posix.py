#!/usr/bin/env python3
"""test on fixtures a case table cannot make (a read-only file, files with
different times), its statuses against the Linux test where both follow
POSIX, and expressions as deep as a command line can hold.

  posix.py TEST.EXE SCRATCHDIR
"""
import os, shutil, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "textio", "tests"))
from checks import WINERUN, failures, report


def ours(prog, args, cwd):
    r = subprocess.run([WINERUN, prog] + args, cwd=cwd, capture_output=True, timeout=120)
    return r.returncode, r.stderr


def main():
    prog, scratch = sys.argv[1], sys.argv[2]
    d = os.path.join(scratch, "posix-fixtures")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(os.path.join(d, "dir"))
    for name, text in (("file", "text\n"), ("empty", ""), ("ro", "r\n"), ("old", "o\n")):
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
    os.chmod(os.path.join(d, "ro"), 0o444)
    os.utime(os.path.join(d, "old"), (1000000000, 1000000000))
    os.utime(os.path.join(d, "file"), (1600000000, 1600000000))
    # Our own view: read-only means no write bits; every file can execute.
    own = [
        (["-w", "ro"], 1), (["-r", "ro"], 0), (["-x", "ro"], 0), (["-f", "ro"], 0),
        (["file", "-nt", "old"], 0), (["old", "-nt", "file"], 1),
        (["old", "-ot", "file"], 0), (["file", "-ot", "old"], 1),
        (["-w", "file", "-a", "!", "-w", "ro"], 0),
    ]
    # Where the Linux test answers alike.
    linux = [
        [], [""], ["x"], ["!"], ["-n", "x"], ["-z", "x"], ["-z", ""], ["a", "=", "a"],
        ["a", "!=", "a"], ["1", "-eq", "1"], ["2", "-gt", "1"], ["2", "-le", "1"],
        ["-5", "-lt", "-4"], ["!", "a", "=", "b"], ["x", "-a", "y"], ["x", "-o", ""],
        ["", "-o", ""], ["(", "x", ")"], ["!", "(", "x", ")"], ["-f", "file"], ["-f", "dir"],
        ["-d", "dir"], ["-e", "nope"], ["-s", "empty"], ["-s", "file"], ["-r", "file"],
        ["-f", "nope", "-o", "-d", "dir"], ["file", "-nt", "old"], ["old", "-ot", "file"],
        ["nope", "-nt", "file"], ["1", "-eq", "x"], ["(", "x"], ["x", "y", "z", "w"],
        ["-h", "file"], ["-L", "file"], ["!", "=", "x"], ["x", "=", "x", "-a", "(", "y", "!=", "z", ")"],
    ]

    def run_own(case):
        args, want = case
        st, err = ours(prog, args, d)
        return None if st == want else "own %s: status %d, want %d %r" % (args, st, want, err)

    def run_linux(args):
        want = subprocess.run(["test"] + args, cwd=d, stderr=subprocess.DEVNULL).returncode \
            if shutil.which("test") else None
        st, err = ours(prog, args, d)
        if want is not None and st != want:
            return "linux %s: status %d, Linux test %d %r" % (args, st, want, err)
        return None

    # As deep as a command line (32767 characters) holds: parentheses never
    # closed, closed ones, and a run of "!".
    n = 16000
    deep = [
        (["("] * n + ["x"], 2, b"missing closing )"),
        (["("] * (n // 2) + ["x"] + [")"] * (n // 2), 0, b""),
        (["!"] * (n + 1) + ["x"], 1, b""),
        (["("] * n + ["x", "-a"], 2, b"expression syntax error"),
    ]

    def run_deep(case):
        args, want, text = case
        st, err = ours(prog, args, d)
        if st != want or text not in err:
            return "deep %s...: status %d, want %d, stderr %r" % (args[:3], st, want, err[:100])
        return None

    bad = failures(run_own, own) + failures(run_linux, linux) + failures(run_deep, deep)
    shutil.rmtree(d, ignore_errors=True)
    return report(bad, len(own) + len(linux) + len(deep), "checks")


if __name__ == "__main__":
    sys.exit(main())
