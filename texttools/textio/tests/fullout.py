#!/usr/bin/env python3
"""A text tool with standard output on a full device must end with its
write-error status and report (or stay silent when told so).

  fullout.py PROG STATUS TEXT|- [ARGS...]    (input: a few lines)
"""
import os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
WINERUN = os.path.join(HERE, "..", "..", "..", "tests", "harness", "winerun")


def main():
    prog, status, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open("/dev/full", "wb") as full:
        r = subprocess.run([WINERUN, prog] + sys.argv[4:], input=b"one X\ntwo\n" * 1000,
                           stdout=full, stderr=subprocess.PIPE, timeout=60)
    err = r.stderr.decode("latin-1")
    ok = r.returncode == status and (err == "" if text == "-" else text in err)
    print("status %d, stderr %r" % (r.returncode, err))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
