"""Running quavt under Wine from the tests that generate their inputs.

run(args, stdin=b"", env=None, cwd=...) runs build/bin/quavt.exe through the
harness launcher with SHELL left out and TMPDIR and ROOTDIR set on the Win32
side to the case directory, and gives (status, stdout, stderr).
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
BUILD = os.environ.get("ZEB_BUILD", os.path.join(TOP, "build"))
BIN = os.path.join(BUILD, "bin")
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")


def case_maker(name):
    """Empties the directory NAME under the current one and answers a
    function that makes a case's directory in it."""
    top = os.path.join(os.getcwd(), name)
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(top)

    def case(n):
        d = os.path.join(top, n)
        os.makedirs(d)
        return d
    return case


def put(d, name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def get(d, name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def run(args, stdin=b"", env=None, cwd=None, timeout=120):
    cwd = cwd or os.getcwd()
    statf = os.path.join(cwd, ".status")
    cmd = [WINERUN, os.path.join(BIN, "zlaunch.exe"), "-u", "SHELL",
           "-e", "TMPDIR=" + winpath(cwd), "-e", "ROOTDIR=" + winpath(cwd),
           "-s", winpath(statf)]
    for k, v in (env or {}).items():
        cmd += ["-e", "%s=%s" % (k, v)]
    cmd += ["--", os.path.join(BIN, "quavt.exe")] + list(args)
    r = subprocess.run(cmd, input=stdin, capture_output=True, cwd=cwd, timeout=timeout)
    try:
        status = int(open(statf).read(), 16)
        os.remove(statf)
    except (OSError, ValueError):
        status = None
    return status, r.stdout, r.stderr


class Checks:
    """Collects failures and reports them at the end."""

    def __init__(self):
        self.failures = 0

    def eq(self, what, got, want):
        if got != want:
            self.failures += 1
            print("FAIL %s:\n    got  %r\n    want %r" % (what, got[:400] if isinstance(got, (bytes, str)) else got,
                                                        want[:400] if isinstance(want, (bytes, str)) else want))

    def true(self, what, cond):
        if not cond:
            self.failures += 1
            print("FAIL %s" % what)

    def done(self):
        print("%d failures" % self.failures)
        sys.exit(1 if self.failures else 0)


def leftovers(d):
    """Temporary files of the editor left in d."""
    return sorted(n for n in os.listdir(d) if n.startswith("QV"))
