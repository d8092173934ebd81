"""Helpers shared by the archive tests: running the suite's programs under
Wine, scratch directories, and small checks with readable failures."""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")
BUILD = os.environ.get("ZEB_BUILD", os.path.join(TOP, "build"))
BIN = os.path.join(BUILD, "bin")
SKIP = 77   # CTest SKIP_RETURN_CODE of the tests that need a peer program

failures = []


def exe(name):
    return os.path.join(BIN, name + ".exe")


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def run(prog, *args, stdin=b"", cwd=None, env=None, timeout=120, launch=False):
    """Runs a program of the suite; returns (status, stdout, stderr).
    With launch, it goes through the harness launcher zlaunch, which gives it
    exactly the environment env (a dict of Win32-side names), standard input
    from a file, and reports the full 32-bit exit status."""
    if not launch:
        cmd = [WINERUN, prog if os.path.isabs(prog) else exe(prog)] + list(args)
        r = subprocess.run(cmd, input=stdin, capture_output=True, cwd=cwd, timeout=timeout,
                           env=dict(os.environ, **(env or {})))
        return r.returncode, r.stdout, r.stderr
    cwd = cwd or os.getcwd()
    statf = os.path.join(cwd, ".status.%d" % os.getpid())
    cmd = [WINERUN, exe("zlaunch")]
    for k, v in (env or {}).items():
        cmd += ["-e", "%s=%s" % (k, v)]
    cmd += ["-s", winpath(statf), "--", winpath(prog if os.path.isabs(prog) else exe(prog))]
    cmd += list(args)
    r = subprocess.run(cmd, input=stdin, capture_output=True, cwd=cwd, timeout=timeout)
    try:
        code = int(open(statf).read(), 16)
        os.unlink(statf)
    except (OSError, ValueError):
        code = None
    return code, r.stdout, r.stderr


def parallel(calls, workers=6):
    """The results of the calls, run a few at a time."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(workers) as pool:
        return list(pool.map(lambda f: f(), calls))


def scratch(name):
    """A fresh directory for one test: the script's name and the test's."""
    script = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    d = os.path.join(os.getcwd(), "scratch-%s-%s" % (script, name))
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def read_file(d, name):
    """The bytes of d/name, or None when there is no such file."""
    try:
        with open(os.path.join(d, name), "rb") as f:
            return f.read()
    except OSError:
        return None


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL", what)
    return cond


def check_eq(got, want, what):
    if got != want:
        g, w = repr(got), repr(want)
        if len(g) > 300:
            g = g[:300] + "..."
        if len(w) > 300:
            w = w[:300] + "..."
        failures.append(what)
        print("FAIL %s\n    got  %s\n    want %s" % (what, g, w))
        return False
    return True


def done():
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("ok")
    return 0


def have(program):
    return shutil.which(program) is not None


def main(tests):
    """Runs the named test function (argv[1]) from the dict tests."""
    if len(sys.argv) < 2 or sys.argv[1] not in tests:
        print("usage: %s %s" % (sys.argv[0], "|".join(sorted(tests))))
        return 2
    r = tests[sys.argv[1]](*sys.argv[2:])
    if r is not None:
        return r
    return done()
