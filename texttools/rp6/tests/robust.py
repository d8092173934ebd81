#!/usr/bin/env python3
"""rp6 on hostile input and at every kind of end: each run must end with
its report or its result (never a crash), and the temporary directory of
the scratch root (ROOTDIR, TMPDIR unset) must be empty afterwards.

  robust.py RP6.EXE SCRATCHDIR
"""
import os, random, shutil, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "textio", "tests"))
from checks import failures, report
from run import limit_files, rp6, winpath

checks = []


def check(*args, **kw):
    checks.append((args, kw))


def run_check(item):
    (name, prog, root, stdin, *rest), kw = item
    # Each check has a scratch root of its own, so that they run side by side.
    root = os.path.join(root, "".join(c if c.isalnum() else "_" for c in name))
    return one(name, prog, root, stdin, *rest, **kw)


def one(name, prog, root, stdin, want_status=None, want_out=None, want_err=None, args=(), stdout=None,
        preexec=None):
    tmp = os.path.join(root, "tmp")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(tmp)
    sink = open(stdout, "wb") if stdout else None
    st, out, err = rp6(prog, args=args, stdin=stdin, env=["ROOTDIR=" + winpath(root)], stdout=sink,
                       preexec=preexec)
    if sink:
        sink.close()
    problems = []
    if want_status is not None and st != want_status:
        problems.append("status %d, want %d" % (st, want_status))
    if st not in (0, 1, 2, 3):
        problems.append("status %d: a crash?" % st)
    if want_out is not None and out != want_out:
        problems.append("stdout %r..., want %r..." % (out[:80], want_out[:80]))
    if want_err is not None and want_err not in err:
        problems.append("stderr %r, want it to hold %r" % (err[:200], want_err))
    left = os.listdir(tmp)
    if left:
        problems.append("left in tmp: %s" % left)
    shutil.rmtree(root, ignore_errors=True)
    return "%s:\n    %s" % (name, "\n    ".join(problems)) if problems else None


def main():
    prog, scratch = sys.argv[1], sys.argv[2]
    root = os.path.join(scratch, "robust-root")
    div = b"divert(1)one\ndivert(2)two\ndivert(0)"
    # Temporary files go at every end.
    check("normal end", prog, root, div + b"zero\n", 0, b"zero\none\ntwo\n")
    check("rp6exit", prog, root, div + b"rp6exit(2)", 2, b"one\ntwo\n")
    check("fatal end", prog, root, div + b"`open", 1, b"openone\ntwo\n", b"EOF in quoted string")
    check("fatal allocation", prog, root, div + b"define(`x', `x x')x", 1, None, b"allocating")
    check("nesting bound", prog, root, div + b"define(`f')define(`x', `f(x')x", 1, None, b"nested too deeply")
    check("write error", prog, root, div + b"zero\n", 1, None, b"write error on standard output",
          stdout="/dev/full")
    # A diversion file that cannot take all its text: what reached it is
    # written out, the failure reported, the status 1 (also after rp6exit).
    full = b"divert(1)" + b"x" * 200000 + b"\ndivert(0)zero\n"
    check("diversion write error", prog, root, full, 1, b"zero\n" + b"x" * 65536, b"write error on standard output",
          preexec=limit_files(65536))
    check("diversion write error, rp6exit", prog, root, full + b"rp6exit(3)", 1, None,
          b"write error on standard output", preexec=limit_files(65536))
    # Megabyte names and arguments.
    big = b"n" * (1 << 20)
    check("megabyte name as text", prog, root, big + b"\n", 0, big + b"\n")
    check("megabyte macro name", prog, root, b"define(`" + big + b"', `ok')" + big + b" defn(`" + big + b"')\n",
          0, b"ok ok\n")
    check("megabyte argument", prog, root, b"define(`f', `[$1]')f(" + big + b") len(" + big + b")\n",
          0, b"[" + big + b"] 1048576\n")
    check("megabyte quoted text", prog, root, b"`" + big + b"'\n", 0, big + b"\n")
    # NUL bytes and binary input.
    check("NUL bytes in arguments", prog, root, b"define(`f', `[$1|$2]')f(a\0b, `\0')\n", 0, b"[a\0b|\0]\n")
    rnd = random.Random(6)
    noise = bytes(rnd.randrange(256) for _ in range(20000)).replace(b"`", b"").replace(b"#", b"")
    check("binary input", prog, root, noise, None)
    # eval of any bytes: a warning and 0, or a number.
    for i in range(20):
        expr = bytes(rnd.randrange(1, 256) for _ in range(40)).replace(b")", b"").replace(b",", b"")
        expr = expr.replace(b"(", b"").replace(b"`", b"").replace(b"'", b"").replace(b"#", b"")
        check("eval of bytes %d" % i, prog, root, b"eval(`" + expr + b"')\n", None)
    check("eval deep parentheses", prog, root, b"eval(" + b"(" * 5000 + b"1" + b")" * 5000 + b")\n", 1,
          b"0\n", b"expression syntax error")
    check("-D of = alone", prog, root, b"", 1, b"", b"illegal macro name", args=["-D="])
    # Wine's own processes are up before a check limits what it may write.
    rp6(prog, stdin=b"")
    status = report(failures(run_check, checks), len(checks), "checks")
    shutil.rmtree(root, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
