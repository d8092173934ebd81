#!/usr/bin/env python3
"""Round trip: the oxl case tables' programs bound with oxlc and run through
the run-time prototype give the same standard output, files and status.

  roundtrip.py --bin BUILD/bin TABLE.cases...

Each case that runs a program (options, then the program or -f files, then
operands) is bound twice, with and without -O, with the case's own options;
the bound program runs with the case's operands, input, files and
environment, and must meet the case's expected stdout, files and status.
Standard error is not compared: reports name the program and bound programs
carry no source lines. Cases whose standard output names the program are
left out, as are raw command lines and scripts read from standard input.
"""
import argparse, os, sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "harness"))
import cases  # noqa: E402


def split_args(args):
    """(oxlc options, program operand or None, operands); None when the case
    does not run a program as oxl's command line takes it."""
    opts, i, have_f = [], 0, False
    while i < len(args):
        a = args[i]
        if not a.startswith("-") or a == "-":
            break
        i += 1
        if a == "--":
            break
        j = 1
        while j < len(a):
            c = a[j]
            if c == "F":
                if j + 1 < len(a):
                    opts.append("-" + a[j:])
                elif i < len(args):
                    opts += ["-F", args[i]]
                    i += 1
                else:
                    return None
                break
            if c in "fv":
                if i >= len(args) or (c == "f" and args[i] == "-"):
                    return None
                opts += ["-" + c, args[i]]
                have_f |= c == "f"
                i += 1
            else:
                return None
            j += 1
    if have_f:
        return opts, None, args[i:]
    if i >= len(args):
        return None
    return opts, args[i], args[i + 1:]


def wanted(case):
    if case.cmdline is not None:
        return False
    out = case.stdout.data("\r\n") if case.stdout else b""
    if b"oxl" in out.lower():
        return False
    text = " ".join(case.args)
    return "%DIR%" not in text


def one(case, bindir, scratch):
    parts = split_args(case.args)
    if parts is None:
        return "skip", []
    opts, program, operands = parts
    problems = []
    for fold in ([], ["-O"]):
        exe = os.path.join(scratch, f"{case.name}{'-O' if fold else ''}.exe")
        if os.path.exists(exe):
            os.unlink(exe)
        # binding is a case of its own: oxlc with the case's files
        bind = cases.Case(case.name + "-bind" + ("-O" if fold else ""), case.where)
        bind.args = ["-o", cases.winpath(exe)] + fold + opts + ([program] if program else [])
        bind.files, bind.stderr = case.files, cases.Block(["ignore"])
        refused = cases.run(bind, os.path.join(bindir, "oxlc.exe"), bindir, scratch)
        if refused:
            # a program oxl refuses is refused here too
            want_out = case.stdout.data("\r\n") if case.stdout else b""
            if not (case.status == 1 and not want_out and "status 0x1," in refused[1]):
                problems += refused
            continue
        run = cases.Case(case.name + ("-O" if fold else ""), case.where)
        run.args, run.env, run.unset = operands, case.env, case.unset
        run.status, run.stdin, run.files = case.status, case.stdin, case.files
        run.stdout, run.expects = case.stdout, case.expects
        run.stderr = cases.Block(["ignore"])
        problems += cases.run(run, exe, bindir, scratch)
        if not problems:
            os.unlink(exe)
    return "ran", problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("tables", nargs="+")
    a = ap.parse_args()
    bindir = os.path.abspath(a.bin)
    # oxlc finds the prototype under the installed root
    os.environ.setdefault("ROOTDIR", os.path.join(os.path.dirname(bindir), "root"))
    scratch = os.path.join(os.getcwd(), "roundtrip")
    os.makedirs(scratch, exist_ok=True)
    todo = [c for t in a.tables for c in cases.parse(t) if wanted(c)]
    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda c: one(c, bindir, scratch), todo))
    ran = sum(1 for kind, _ in results if kind == "ran")
    failed = [p for _, p in results if p]
    for p in failed:
        print("\n".join(p))
    print(f"{ran} cases bound and run, {len(failed)} failed")
    return 1 if failed or not ran else 0


if __name__ == "__main__":
    sys.exit(main())
