"""Shared by the text tools' test scripts: checks run side by side."""
import os
from concurrent.futures import ThreadPoolExecutor

WINERUN = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..",
                                       "tests", "harness", "winerun"))


def failures(fn, items):
    """fn(item) gives None or the text of a failure; 8 at a time."""
    with ThreadPoolExecutor(8) as pool:
        return [r for r in pool.map(fn, items) if r]


def report(bad, count, what):
    """Prints the failures and a count; the exit status."""
    for b in bad:
        print(b)
    print("%d %s, %d failed" % (count, what, len(bad)))
    return 1 if bad else 0
