"""Checks shared by the system tools' Python tests: every failed check is
kept, so one run shows them all, and done() prints them and ends the test.

    import os, sys
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
    from testcheck import expect, problems, done
"""
import os, shutil, sys

problems = []
# The harness's runner of Win32 programs under the build's prefix.
WINERUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "harness", "winerun")


def scratch(name):
    """An empty directory of the test's own under the current one."""
    here = os.path.abspath(name)
    shutil.rmtree(here, ignore_errors=True)
    os.makedirs(here)
    return here


def win(path):
    """The Win32 name of a Linux path (drive Z: is the Linux root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def expect(what, got, want):
    """Keeps a problem when got differs from want (long values cut)."""
    if got != want:
        g, w = repr(got), repr(want)
        problems.append(f"{what}:\n  got  {g[:600]}\n  want {w[:600]}")


def done(name, cleanup=None):
    """Prints the problems and ends with status 1, or runs cleanup and says
    that all passed."""
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    if cleanup:
        cleanup()
    print(f"{name}: all checks passed")
