"""Checks shared by the system tools' Python tests: every failed check is
kept, so one run shows them all, and done() prints them and ends the test.

    import os, sys
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
    from testcheck import expect, problems, done
"""
import sys

problems = []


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
