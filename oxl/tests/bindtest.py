#!/usr/bin/env python3
"""oxlc's bound programs, read back with bound.py, and the run-time
prototype's handling of damaged ones.

  bindtest.py format    header flags, literal numbering and sharing, value
                        records, functions written, node counts
  bindtest.py fold      the -O table
  bindtest.py files     nothing left behind by a failure; the format's limits
  bindtest.py damaged   cut, flipped and forged programs through the stand-in

Runs under Wine through tests/harness/winerun; ZEB_BUILD names the build.
"""
import os, random, shutil, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("ZEB_BUILD", os.path.join(TOP, "build"))
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")
OXLC = os.path.join(BUILD, "bin", "oxlc.exe")
PROTO = os.path.join(BUILD, "root", "etc", "oxlrun.nt")
os.environ.setdefault("ROOTDIR", os.path.join(BUILD, "root"))
sys.path.insert(0, HERE)
import bound  # noqa: E402
from bound import FINT, FREAL, FSTR, FSTRINT, FSTRREAL, Leaf, Node  # noqa: E402

FIXTURE = b"a 37-byte prototype for the decoder.."
assert len(FIXTURE) == 37
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def run(cmd, cwd, stdin=b"", timeout=60):
    try:
        r = subprocess.run([WINERUN] + cmd, cwd=cwd, input=stdin, capture_output=True,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, b"", b"timed out"
    return r.returncode, r.stdout, r.stderr


def workdir(name):
    d = os.path.join(os.getcwd(), "bindtest-" + name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def bind(d, args, proto=None, out="out.exe"):
    """Runs oxlc; returns (status, stderr, decoded program or None)."""
    cmd = [OXLC, "-o", out]
    if proto is not None:
        cmd += ["-P", proto]
    st, _, err = run(cmd + args, d)
    path = os.path.join(d, out)
    prog = None
    if st == 0 and os.path.exists(path):
        data = open(path, "rb").read()
        prog = bound.decode(data, 37 if proto == "fixture.nt" else None)
        os.unlink(path)
    return st, err, prog


def lits(p):
    return [(l.kind, l.text.decode("latin-1")) for l in p.literals]


def leaves(t, kind=None):
    if t is None:
        return []
    if isinstance(t, Leaf):
        return [t] if kind is None or t.kind == kind else []
    here = [t] if kind is not None and t.kind == kind else []
    return here + leaves(t.left, kind) + leaves(t.right, kind)


# ---- format

def group_format():
    d = workdir("format")
    open(os.path.join(d, "fixture.nt"), "wb").write(FIXTURE)

    def fx(args):
        st, err, p = bind(d, args, "fixture.nt")
        check(st == 0 and p is not None, f"{args}: oxlc status {st}: {err[-200:]!r}")
        return p

    # prototype bytes, marker, header
    p = fx(["BEGIN { }"])
    if p:
        check(p.prototype == FIXTURE, "the output starts with the prototype's bytes")
        check((p.needs_input, p.eager, p.environ, p.reserved) == (0, 0, 0, 0),
              f"BEGIN only: flags {p.needs_input, p.eager, p.environ, p.reserved}")
        check(p.nodes == p.counted == 2, f"BEGIN {{ }}: node count {p.nodes} {p.counted}")
    flag_table = [
        (["{ print NF }"], (1, 1, 0)),
        (["END { }"], (1, 0, 0)),
        (["BEGIN { FS = \":\" }"], (0, 0, 0)),
        (["BEGIN { getline; FS = \":\" }"], (0, 1, 0)),
        (["BEGIN { print ENVIRON[\"HOME\"] }"], (0, 0, 1)),
        (["$1 == \"x\""], (1, 0, 0)),
    ]
    for args, want in flag_table:
        p = fx(args)
        if p:
            got = (p.needs_input, p.eager, p.environ)
            check(got == want, f"{args}: flags {got}, want {want}")
            check(p.nodes == p.counted, f"{args}: node count {p.nodes}, tree has {p.counted}")

    # numbering by first appearance, each function's literals after its first
    # call; equal constants shared; parameters of one name in two functions
    # apart; an uncalled function left out
    p = fx(["BEGIN { x = \"s\"; y = \"s\"; print f(1), g(2) }\n"
            "function f(a) { return a }\nfunction g(a) { return a + 1 }\nfunction h() { }"])
    if p:
        want = [("NAME", "x"), ("CONST", "s"), ("NAME", "y"), ("FUNC", "f"), ("PARAM", "a"),
                ("CONST", "1"), ("FUNC", "g"), ("PARAM", "a"), ("CONST", "2")]
        check(lits(p) == want, f"literal table {lits(p)}, want {want}")
        check([n for n, _ in p.functions] == [3, 6], f"function bodies {p.functions}")
        if len(p.functions) == 2:
            params = [l.number for _, t in p.functions for l in leaves(t, "PARAM")]
            check(params == [4, 4, 7, 7], f"parameters in the bodies {params}")
        check(p.nodes == p.counted, "node count of the main tree")

    # functions reached through other functions; asort's comparator by name
    p = fx(["function cmp(a, b, i, j) { return i < j ? -1 : i > j }\n"
            "function outer() { return inner() }\nfunction inner() { return 1 }\n"
            "function unused() { return 2 }\n"
            "BEGIN { a[1]; asort(a, \"cmp\"); print outer() }"])
    if p:
        names = [p.literals[n].text for n, _ in p.functions]
        check(names == [b"cmp", b"outer", b"inner"], f"functions written {names}")

    # value records: -v values, -F, numeric attributes in the flags
    p = fx(["-v", "name=abc", "-v", "n=3", "-v", "r=2.5", "-v", "e=", "-F:",
            "BEGIN { print name, n + 1 }"])
    if p:
        by = {l.text: l for l in p.literals}
        for name, value, attr in ((b"name", b"abc", 0), (b"n", b"3", FSTRINT),
                                  (b"r", b"2.5", FSTRREAL), (b"e", b"", FSTRINT),
                                  (b"FS", b":", 0)):
            l = by.get(name)
            if check(l is not None, f"no literal for {name}"):
                check(l.value == value, f"{name}: value {l.value!r}, want {value!r}")
                check(l.flags & (FSTRINT | FSTRREAL) == attr and l.flags & FSTR,
                      f"{name}: flags {l.flags:#x}")
    p = fx(["-v", "OFS=-", "BEGIN { }"])
    if p:
        check(any(l.text == b"OFS" and l.value == b"-" for l in p.literals),
              f"changed special variable: {p.literals}")
    # the uninitialized value and ARGC carry none; integers carry theirs
    p = fx(["BEGIN { print x, ARGC, NR }"])
    if p:
        vals = {l.text: l.value for l in p.literals if l.kind == "NAME"}
        check(vals == {b"x": None, b"ARGC": None, b"NR": b"0"}, f"value records {vals}")

    # real constants keep their source text; built-ins by row + 2
    p = fx(["BEGIN { x = 3.14159265358979; y = 1e300; print length(x), substr(x, 2) }"])
    if p:
        reals = [l.text for l in p.literals if l.kind == "CONST" and l.flags & FREAL]
        check(reals == [b"3.14159265358979", b"1e300"], f"real texts {reals}")
        rows = [t.number for t in leaves(p.main, "BUILTIN")]
        check(rows == [6, 11], f"built-in numbers {rows}")
    # regular expressions: the source text, shared when equal
    p = fx(["/a+b/ { print } $1 ~ /a+b/ { n++ } END { print n }"])
    if p:
        res = [l.text for l in p.literals if l.kind == "REGEX"]
        check(res == [b"a+b"], f"regular expressions {res}")


# ---- fold

def group_fold():
    d = workdir("fold")
    open(os.path.join(d, "fixture.nt"), "wb").write(FIXTURE)

    def consts(p):
        return [(l.flags, l.text) for l in p.literals if l.kind == "CONST"]

    table = [
        # program, literal constants with -O, a node kind that must remain (or None)
        ("BEGIN { x = \"a\" \"b\" \"c\" }", [(0x201, b"abc")], None),
        ("BEGIN { x = 2 * 3 + 1 }", [(0x880, b"7")], None),
        ("BEGIN { x = -5; y = 7 - 10 }", [(0x880, b"-5"), (0x880, b"-3")], None),
        ("BEGIN { x = \"n\" 1 2 }", [(0x201, b"n12")], None),
        ("BEGIN { x = y \"a\" \"b\" }", [(0x201, b"ab")], "CONCAT"),
        ("BEGIN { x = 1.5 \"a\" }", [(0x1100, b"1.5"), (0x201, b"a")], "CONCAT"),
        ("BEGIN { x = 2.5 * 2 }", [(0x1100, b"2.5"), (0x880, b"2")], "MUL"),
        ("BEGIN { x = 2 ^ 3 }", [(0x880, b"2"), (0x880, b"3")], "POW"),
        ("BEGIN { x = -7 % 3 }", [(0x880, b"-1")], None),
        ("BEGIN { x = -2147483647 - 1 }", [(0x880, b"-2147483648")], None),
    ]
    for prog, want, keep in table:
        st, err, p = bind(d, ["-O", prog], "fixture.nt")
        if not check(p is not None, f"-O {prog}: status {st} {err[-200:]!r}"):
            continue
        check(consts(p) == want, f"-O {prog}: constants {consts(p)}, want {want}")
        kinds = {n.kind for n in _nodes(p.main)}
        check(keep is None or keep in kinds, f"-O {prog}: {keep} folded away")
        check(p.nodes == p.counted, f"-O {prog}: node count")
    # without -O nothing is folded
    st, err, p = bind(d, ["BEGIN { x = 2 * 3 + 1 }"], "fixture.nt")
    if check(p is not None, "unfolded bind"):
        check({n.kind for n in _nodes(p.main)} >= {"ADD", "MUL"}, "folded without -O")
    # results that are reals: written so that they read back exactly
    for prog, value in (("BEGIN { x = 7 / 2 }", 3.5), ("BEGIN { x = 1 / 3 }", 1 / 3),
                        ("BEGIN { x = 2 / 3 }", 2 / 3), ("BEGIN { x = 1 / 1000000007 }",
                                                          1 / 1000000007),
                        ("BEGIN { x = 2147483647 + 1 }", 2147483648.0),
                        ("BEGIN { x = 65536 * 65536 }", 2.0 ** 32),
                        ("BEGIN { x = 0 / -5 }", -0.0)):
        st, err, p = bind(d, ["-O", prog], "fixture.nt")
        if not check(p is not None, f"-O {prog}: status {st}"):
            continue
        reals = [l for l in p.literals if l.kind == "CONST" and l.flags & FREAL]
        if check(len(reals) == 1, f"-O {prog}: constants {p.literals}"):
            got = float(reals[0].text)
            check(got == value and str(got) == str(value),
                  f"-O {prog}: real written {reals[0].text!r}, reads as {got!r}, want {value!r}")


def _nodes(t):
    if t is None or isinstance(t, Leaf):
        return []
    return [t] + _nodes(t.left) + _nodes(t.right)


# ---- files

def group_files():
    d = workdir("files")
    open(os.path.join(d, "fixture.nt"), "wb").write(FIXTURE)
    before = sorted(os.listdir(d))
    for args in (["BEGIN { x = }"], ["-O", "BEGIN { x = 1 % 0 }"], ["-P", "nope.nt", "BEGIN { }"],
                 ["-P", ".", "BEGIN { }"], ["-f", "nope.x"]):
        cmd = [OXLC, "-o", "out.exe"] + (["-P", "fixture.nt"] if "-P" not in args else []) + args
        st, _, err = run(cmd, d)
        check(st in (1, 2), f"{args}: status {st}")
        check(sorted(os.listdir(d)) == before,
              f"{args}: left {sorted(set(os.listdir(d)) - set(before))}")
    # a syntax error leaves an existing output as it was
    out = os.path.join(d, "old.exe")
    open(out, "wb").write(b"an older program")
    st, _, _ = run([OXLC, "-P", "fixture.nt", "-o", "old.exe", "BEGIN { x = }"], d)
    check(st == 1 and open(out, "rb").read() == b"an older program", "existing output changed")
    # a good compilation replaces it, and leaves no temporary file
    st, _, err = run([OXLC, "-P", "fixture.nt", "-o", "old.exe", "BEGIN { }"], d)
    check(st == 0 and open(out, "rb").read().startswith(FIXTURE + bound.MARKER),
          f"replacing an output: {st} {err!r}")
    check(sorted(os.listdir(d)) == sorted(before + ["old.exe"]), f"left {os.listdir(d)}")
    # the format's limits: more than 65535 literals or main-tree nodes
    many_lits = "BEGIN { print " + ", ".join(str(i) for i in range(70000)) + " }\n"
    many_nodes = "BEGIN { x = 1" + " + 1" * 66000 + " }\n"
    fits = "BEGIN { x = 1" + " + 1" * 65000 + " }\n"
    for name, text, ok in (("lits.x", many_lits, False), ("nodes.x", many_nodes, False),
                           ("fits.x", fits, True)):
        open(os.path.join(d, name), "w").write(text)
        st, _, err = run([OXLC, "-P", "fixture.nt", "-o", "big.exe", "-f", name], d,
                         timeout=120)
        if ok:
            check(st == 0 and os.path.exists(os.path.join(d, "big.exe")), f"{name}: {st} {err!r}")
            if st == 0:
                p = bound.decode(open(os.path.join(d, "big.exe"), "rb").read(), 37)
                check(p.nodes == p.counted == 65000 + 3, f"{name}: node count {p.nodes}")
                os.unlink(os.path.join(d, "big.exe"))
        else:
            check(st == 1 and b"internal error: buffer overflow" in err, f"{name}: {st} {err!r}")
            check(not os.path.exists(os.path.join(d, "big.exe")), f"{name}: output left")


# ---- damaged programs through the stand-in

SMALL = ("function f(p, q) { q = p \"!\"; return q }\n"
         "BEGIN { FS = \",\" }\n$1 ~ /^a/ { n[$2] += length(f($1)) }\n"
         "END { for (k in n) print k, n[k] }\n")
SMALL_IN = b"ab,1\nac,2\nb,3\n"


def crashed(st, err):
    # an access violation ends with an exception code (low byte 5) and
    # winedbg's dump on standard error
    return st is None or st not in (0, 1) or b"Unhandled" in err or b"wine:" in err


def group_damaged():
    d = workdir("damaged")
    st, _, err = run([OXLC, "-o", "good.exe", SMALL], d)
    if not check(st == 0, f"binding the small program: {err!r}"):
        return
    whole = open(os.path.join(d, "good.exe"), "rb").read()
    end = bound.image_end(whole)
    proto, data = whole[:end], whole[end:]
    st, out, err = run([winpath(os.path.join(d, "good.exe"))], d, SMALL_IN)
    check(st == 0 and out.replace(b"\r", b"") in (b"1 3\n2 3\n", b"2 3\n1 3\n"),
          f"the intact program: {st} {out!r} {err!r}")
    prog = bound.decode(whole)

    jobs = []  # (what, bytes after the prototype, must fail)
    for k in range(len(data)):
        jobs.append((f"cut at {k}", data[:k], True))
    rnd = random.Random(17)
    for _ in range(80):
        b = bytearray(data)
        i = rnd.randrange(10, len(b))
        b[i] ^= rnd.randrange(1, 256)
        jobs.append((f"byte {i} flipped to {b[i]:#x}", bytes(b), False))

    def forged(what, change):
        p = bound.decode(whole)
        change(p)
        jobs.append((what, bound.encode(p), True))

    def set_main_leaf(kind, **fields):
        def change(p):
            leaves(p.main, kind)[0].__dict__.update(fields)
        return change

    def first(pred):
        def find(t):
            if t is None or isinstance(t, Leaf):
                return None
            if pred(t):
                return t
            return find(t.left) or find(t.right)
        return find

    def swap_callee(p):
        call = first(lambda n: n.kind == "BUILTIN_CALL")(p.main)
        call.left = leaves(p.main, "NAME")[0]

    def param_in_main(p):
        leaves(p.main, "NAME")[0].__dict__.update(kind="PARAM", flags=FSTR,
                                                  number=[i for i, l in enumerate(p.literals)
                                                          if l.kind == "PARAM"][0])

    def bad_param_list(p):
        fn = p.functions[0][1]
        fn.left = Node("LIST", leaves(p.main, "NAME")[0], None)

    def kind_code(p):
        p.literals[0].kind = "IF"

    def concat_for_print(p):
        first(lambda n: n.kind == "PRINT")(p.main).kind = "WHILE"

    forged("a literal number beyond the table", set_main_leaf("NAME", number=999))
    forged("a literal of another kind",
           set_main_leaf("NAME", number=[i for i, l in enumerate(prog.literals)
                                         if l.kind == "CONST"][0]))
    forged("leaf flags unlike the literal's", set_main_leaf("CONST", flags=0x0400))
    forged("a NAME as a built-in's callee", swap_callee)
    forged("a parameter in the main tree", param_in_main)
    forged("a global in a parameter list", bad_param_list)
    forged("a literal of a node's kind", kind_code)
    forged("a loop where a print was", concat_for_print)
    forged("the node count", lambda p: setattr(p, "nodes", p.nodes + 1))
    forged("the reserved word", lambda p: setattr(p, "reserved", 1))
    forged("a flag byte of 2", lambda p: setattr(p, "eager", 2))
    forged("a function named like a special variable",
           lambda p: setattr(p.literals[p.functions[0][0]], "text", b"NR"))
    forged("a function named like a built-in",
           lambda p: setattr(p.literals[p.functions[0][0]], "text", b"length"))
    forged("a name with a NUL", lambda p: setattr(p.literals[0], "text", b"a\0b"))
    forged("an integer constant that is not a number",
           lambda p: [setattr(l, "text", b"12x") for l in p.literals
                      if l.kind == "CONST" and l.flags & FINT][:1])
    enc = bound.encode(prog)
    jobs.append(("a kind code that does not exist", enc[:-1] + b"\x01", True))
    jobs.append(("a length past the end", enc[:20] + b"\xff\xff" + enc[22:], True))
    jobs.append(("bytes after the main tree", enc + b"\x00", True))
    jobs.append(("the marker only", bound.MARKER, True))
    jobs.append(("nothing bound", b"", True))
    jobs.append(("a marker inside the prototype's bytes", b"junk" + enc, True))
    jobs.append(("the marker damaged", b"<ZEB OXLX>" + enc[10:], True))

    def one(job):
        what, tail, must_fail = job
        name = os.path.join(d, f"case{abs(hash(what)) % 10**8}.exe")
        with open(name, "wb") as fh:
            fh.write(proto + tail)
        st, out, err = run([winpath(name)], d, SMALL_IN, timeout=30)
        os.unlink(name)
        problems = []
        if crashed(st, err):
            problems.append(f"{what}: status {st} {err[-300:]!r}")
        elif must_fail and (st != 1 or not (b"damaged" in err or b"no program" in err)):
            problems.append(f"{what}: status {st} {out[-100:]!r} {err[-200:]!r}")
        return problems

    with ThreadPoolExecutor(8) as pool:
        for problems in pool.map(one, jobs):
            for p in problems:
                check(False, p)
    # the stand-in alone
    st, _, err = run([PROTO], d)
    check(st == 1 and b"no program bound" in err, f"the stand-in alone: {st} {err!r}")
    # the reports are catalog messages (the fixture catalog's message N is "MN")
    nls = os.path.join(os.getcwd(), "fixtures", "nls")
    if check(os.path.exists(os.path.join(nls, "zeb.cat")), "no fixture catalog"):
        os.environ["NLSPATH"] = "Z:" + nls + "/%N.cat"
        st, _, err = run([PROTO], d)
        check(st == 1 and err.endswith(b": M6103\r\n"), f"catalog, no program: {err!r}")
        name = os.path.join(d, "cut.exe")
        open(name, "wb").write(proto + data[:20])
        st, _, err = run([winpath(name)], d)
        check(st == 1 and err.endswith(b": M6104\r\n"), f"catalog, damaged: {err!r}")
        del os.environ["NLSPATH"]


def main():
    groups = {"format": group_format, "fold": group_fold, "files": group_files,
              "damaged": group_damaged}
    names = sys.argv[1:] or list(groups)
    for n in names:
        groups[n]()
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
