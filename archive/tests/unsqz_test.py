"""unsqz as a black box: under its own name (standard output) and as a copy
under another name (in place).

  unsqz_test.py stdout      expansion to standard output, options, -D
  unsqz_test.py inplace     replacing files: names, attributes, refusals
  unsqz_test.py damaged     bad inputs leave no output and harm nothing
  unsqz_test.py terminal    the overwrite question answered on a terminal
  unsqz_test.py interrupt   Ctrl-C leaves no output
"""
import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import time
import zlib

import archtest as T

sys.path.insert(0, os.path.join(T.TOP, "tests", "harness"))
import ptyrun  # noqa: E402

UNSQZ = T.exe("unsqz")
DRV = T.exe("codecdrv")
EVEN_TIME = 996_000_000          # file times keep even seconds only
ENV = {"NLSPATH": "/nonexistent/%N", "TZ": "UTC0"}


def lzw(data, bits=16):
    code, out, _ = T.run(DRV, "-b", str(bits), stdin=data)
    assert code == 0
    return out


def gzipped(data):
    c = zlib.compressobj(6, zlib.DEFLATED, 31)
    return c.compress(data) + c.flush()


def text_data(n=200000):
    rnd = random.Random(108)
    return b"".join(b"%d %s\n" % (i, b"word" * rnd.randint(0, 9)) for i in range(n // 20))[:n]


def put(d, name, data, mode=None, mtime=None):
    p = os.path.join(d, name)
    with open(p, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(p, (mtime, mtime))
    if mode is not None:
        os.chmod(p, mode)
    return p


read = T.read_file


def names(d):
    return sorted(os.listdir(d))


def copy_as(d, name):
    """The program copied into d under another name."""
    dst = os.path.join(d, name + ".exe")
    shutil.copy(UNSQZ, dst)
    return dst


def crlf(s):
    return s.replace("\n", "\r\n").encode()


def t_stdout():
    d = T.scratch("stdout")
    data = text_data()
    put(d, "f.Z", lzw(data))
    put(d, "g.gz", gzipped(data))
    put(d, "plain", b"just text\n")
    for args, what in ((["f.Z"], "f.Z"), (["f"], "f, probing f.Z"), (["g.gz"], "a gzip file")):
        code, out, err = T.run(UNSQZ, *args, cwd=d)
        T.check_eq((code, out == data, err), (0, True, b""), "unsqz " + what)
    T.check(read(d, "f.Z") is not None, "the input stays")
    code, out, err = T.run(UNSQZ, stdin=lzw(data), cwd=d)
    T.check_eq((code, out == data), (0, True), "standard input")
    code, out, err = T.run(UNSQZ, "-", stdin=gzipped(data), cwd=d)
    T.check_eq((code, out == data), (0, True), "the operand -")
    code, out, err = T.run(copy_as(d, "expand"), "-c", "f.Z", cwd=d)
    T.check_eq((code, out == data, "f.Z" in names(d), "f" in names(d)), (0, True, True, False),
               "-c under another name")
    code, out, err = T.run(UNSQZ, "plain", "f.Z", cwd=d)
    T.check_eq((code, out == data, err), (1, True, crlf("unsqz: plain: not in compressed format\n")),
               "plain text: the text, status 1, the next operand still done")
    code, out, err = T.run(UNSQZ, "-v", "f.Z", cwd=d)
    T.check_eq((code, err), (0, crlf("uncompressed f.Z ...\n")), "-v")
    code, out, err = T.run(UNSQZ, "-V", "-V", "-d", "f.Z", cwd=d)
    T.check_eq((code, out == data, err), (0, True, crlf("unsqz version 2.4\n")), "-V once, -d accepted")
    code, out, err = T.run(UNSQZ, "-x", "f.Z", cwd=d)
    T.check_eq((code, out, err), (1, b"", crlf("unsqz: Unknown option -x\nUsage: unsqz [-cfvDV] [file]\n")),
               "unknown option")
    code, out, err = T.run(UNSQZ, "missing", cwd=d)
    T.check_eq((code, err), (1, crlf("unsqz: missing: File not found.\n")), "missing file")
    # -D: each line starts with the count of characters it shares with the
    # line before.
    front = b"\0abc\n\2d\n\3\n\1xyz\n\0unfinished"
    code, out, err = T.run(UNSQZ, "-D", stdin=gzipped(front), cwd=d)
    T.check_eq((code, out), (0, b"abc\nabd\nabd\naxyz\n"), "-D lines")
    code, out, err = T.run(UNSQZ, "-D", stdin=gzipped(b"\0ab\n\4x\n"), cwd=d)
    T.check_eq((code, out, err), (1, b"ab\n", crlf('unsqz: file "[standard input]": Incorrect format for -D option\n')),
               "-D count beyond the previous line")
    code, out, err = T.run(UNSQZ, "-D", stdin=gzipped(b"\0" + b"x" * 1500 + b"\n\5y\n"), cwd=d)
    T.check_eq((code, out), (0, b"x" * 1024 + b"\nxxxxxy\n"), "-D lines cut at 1024 characters")
    # Standard output that cannot be written.
    with open(os.path.join(d, "f.Z"), "rb") as fin, open("/dev/full", "wb") as full:
        r = subprocess.run([T.WINERUN, UNSQZ, "f.Z"], stdout=full, stderr=subprocess.PIPE, cwd=d)
    T.check_eq((r.returncode, r.stderr), (1, crlf('unsqz: output file "[standard output]": Disk full.\n')),
               "standard output full")


def t_inplace():
    d = T.scratch("inplace")
    prog = copy_as(d, "uncompress")
    data = text_data()
    z = lzw(data)
    for operand, stored, out in (("a", "a.Z", "a"), ("b.Z", "b.Z", "b"), ("c.z", "c.z", "c"),
                                 ("sub/e", "sub/e.Z", "sub/e")):
        os.makedirs(os.path.join(d, "sub"), exist_ok=True)
        put(d, stored, z, mode=0o444, mtime=EVEN_TIME)
        code, o, err = T.run(prog, operand, cwd=d)
        p = os.path.join(d, out)
        T.check_eq((code, err, read(d, stored), read(d, out) == data), (0, b"", None, True),
                   "%s: %s expanded into %s and removed" % (operand, stored, out))
        if os.path.exists(p):
            st = os.stat(p)
            T.check_eq((int(st.st_mtime), st.st_mode & 0o222), (EVEN_TIME, 0), operand + ": times and mode kept")
            os.chmod(p, 0o644)
    # A compressed file without the suffix is replaced in place.
    put(d, "plainname", gzipped(data), mtime=EVEN_TIME)
    code, o, err = T.run(prog, "-v", "plainname", cwd=d)
    T.check_eq((code, err, read(d, "plainname") == data), (0, b"uncompressed plainname ...\r\n", True),
               "no suffix: replaced in place")
    # An existing output is kept without -f when nobody can be asked.
    put(d, "x.Z", z)
    put(d, "x", b"keep me")
    code, o, err = T.run(prog, "x.Z", cwd=d)
    T.check_eq((code, err, read(d, "x"), read(d, "x.Z") == z), (1, b"x already exists; not overwritten\r\n",
                                                               b"keep me", True), "2715 without a terminal")
    code, o, err = T.run(prog, "-f", "x.Z", cwd=d)
    T.check_eq((code, read(d, "x") == data, read(d, "x.Z")), (0, True, None), "-f replaces it")
    # Links and operands that are no regular files.
    put(d, "l.Z", z)
    os.link(os.path.join(d, "l.Z"), os.path.join(d, "l2"))
    code, o, err = T.run(prog, "l.Z", cwd=d)
    T.check_eq((code, err), (1, b"uncompress: l.Z has 1 other links: unchanged\r\n"), "229 for a link")
    os.unlink(os.path.join(d, "l2"))
    code, o, err = T.run(prog, "sub", cwd=d)
    T.check_eq(code, 1, "a directory is refused")
    T.check_eq(sorted(n for n in names(d) if n.lower().startswith("cm$")), [], "no temporary file left")


def t_damaged():
    d = T.scratch("damaged")
    prog = copy_as(d, "uncompress")
    data = text_data()
    z, g = lzw(data), gzipped(data)
    bad = [
        ("plain", b"not compressed at all\n", "not in compressed format"),
        ("corrupt", z[:3] + bytes([0xFF] * 40) + z[43:], "compressed file is corrupt"),
        ("truncated", g[:len(g) // 2], "unexpected end of file"),
        ("badcrc", g[:-8] + bytes([g[-8] ^ 1]) + g[-7:], "compressed file is corrupt"),
        ("wide", b"\x1f\x9d\x91" + z[3:], "compressed with 17 bits, can only handle 16 bits"),
    ]
    for name, content, text in bad:
        for existing in (None, b"the old output\n"):
            put(d, name + ".Z", content)
            if existing:
                put(d, name, existing)
            elif os.path.exists(os.path.join(d, name)):
                os.unlink(os.path.join(d, name))
            args = ["-f", name] if existing else [name]
            code, o, err = T.run(prog, *args, cwd=d)
            T.check_eq((code, err), (1, crlf("uncompress: %s.Z: %s\n" % (name, text))), name + ": text and status")
            T.check_eq((read(d, name + ".Z"), read(d, name)), (content, existing),
                       "%s%s: input kept, output untouched" % (name, " over an existing output" if existing else ""))
    T.check_eq(sorted(n for n in names(d) if n.lower().startswith("cm$")), [], "no temporary file left")
    # The same through standard output: status 1, the complete part written.
    code, o, err = T.run(UNSQZ, stdin=g[:len(g) // 2], cwd=d)
    T.check(code == 1 and data.startswith(o), "truncated to standard output")
    # A hostile stream: random bytes behind each magic never hang or crash.
    rnd = random.Random(7)
    for k in range(12):
        head = [b"\x1f\x9d\x90", b"\x1f\x8b\x08\x00" + b"\0" * 6][k % 2]
        junk = head + bytes(rnd.getrandbits(8) for _ in range(3000))
        code, o, err = T.run(UNSQZ, stdin=junk, cwd=d, timeout=30)
        T.check(code in (0, 1) and b"unsqz: [standard input]: " in err or code == 0,
                "random stream %d ends with a text (status %s, %r)" % (k, code, err[:80]))


def t_terminal():
    d = T.scratch("terminal")
    prog = copy_as(d, "uncompress")
    data = text_data(50000)
    z = lzw(data)
    question = "x already exists; do you wish to overwrite \\(y or n\\)\\?"
    for answer, replaced, status in (("y", True, 0), ("Yes", True, 0), ("n", False, 1), ("", False, 1)):
        put(d, "x.Z", z)
        put(d, "x", b"old")
        r = ptyrun.run([prog, "x.Z"], [(question, answer + "\r")], timeout=60, cwd=d)
        T.check_eq((r.status, read(d, "x") == data, read(d, "x.Z") is None), (status, replaced, replaced),
                   "answer %r (%s)" % (answer, r.out.strip()))
        if not replaced:
            T.check("x already exists; not overwritten" in r.out, "answer %r: 2715 after it" % answer)
    put(d, "x.Z", z)
    put(d, "x", b"old")
    r = ptyrun.run([prog, "x.Z"], [(question, "EOF")], timeout=60, cwd=d, pipes=True)
    T.check_eq((r.status, read(d, "x"), read(d, "x.Z") == z), (1, b"old", True), "end of input at the question")


def zeros_gzip(megabytes):
    """gzip of that many MB of zeros, built from one compressed MB repeated:
    with the same history every flushed MB compresses to the same bytes."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    mb = b"\0" * (1 << 20)
    first = c.compress(mb) + c.flush(zlib.Z_SYNC_FLUSH)
    again = c.compress(mb) + c.flush(zlib.Z_SYNC_FLUSH)
    last = c.compress(mb) + c.flush()
    crc = 0
    for _ in range(megabytes):
        crc = zlib.crc32(mb, crc)
    size = (megabytes << 20) & 0xFFFFFFFF
    return (b"\x1f\x8b\x08\0\0\0\0\0\0\x03" + first + again * (megabytes - 2) + last +
            crc.to_bytes(4, "little") + size.to_bytes(4, "little"))


def wine_pids(prog):
    """The Linux processes of the Win32 program prog (a path) that a
    launcher started: their first argument is its Win32 path."""
    want = os.path.abspath(prog).lower()
    found = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            argv0 = open("/proc/%s/cmdline" % d, "rb").read().split(b"\0")[0].decode("latin-1")
        except OSError:
            continue
        a = argv0.lower().replace("\\", "/")
        if a.startswith("z:") and a[2:] == want:
            found.append(int(d))
    return found


def launched(prog, args, cwd, statf, stdin=subprocess.DEVNULL):
    """prog started through zlaunch, which writes its Win32 exit code to
    statf (the Linux status of a Wine process that is slow to end under load
    may be Wine's SIGKILL instead), and the Linux process of prog itself."""
    cmd = [T.WINERUN, T.exe("zlaunch"), "-s", T.winpath(statf), "--", T.winpath(prog)] + args
    p = subprocess.Popen(cmd, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 120
    pids = []
    while time.time() < deadline and not pids and p.poll() is None:
        pids = wine_pids(prog)
        time.sleep(0.05)
    return p, pids


def ended(p, statf):
    """The Win32 exit code once the launcher has ended, or None."""
    try:
        p.wait(timeout=120)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    try:
        code = int(open(statf).read(), 16)
        os.unlink(statf)
        return code
    except (OSError, ValueError):
        return None


def t_interrupt():
    d = T.scratch("interrupt")
    prog = copy_as(d, "uncompress")
    big = zeros_gzip(2048)
    put(d, "zeros.Z", big)
    statf = os.path.join(os.path.dirname(d), "interrupt.status")
    p, pids = launched(prog, ["zeros.Z"], d, statf)
    T.check_eq(len(pids), 1, "one process of the program")
    # Interrupted in the middle of writing: once its output has begun.
    def writing():
        for n in names(d):
            try:
                if n.lower().startswith("cm$") and os.path.getsize(os.path.join(d, n)):
                    return True
            except OSError:
                pass
        return False
    deadline = time.time() + 120
    while time.time() < deadline and p.poll() is None and not writing():
        time.sleep(0.05)
    T.check(p.poll() is None, "still expanding when interrupted")
    for pid in pids:
        os.kill(pid, signal.SIGINT)
    T.check_eq(ended(p, statf), 258, "ends as SIGINT does")
    T.check_eq(names(d), ["uncompress.exe", "zeros.Z"], "no output and no temporary file")
    T.check_eq(read(d, "zeros.Z") == big, True, "the input is kept")
    # Waiting on standard input: the handler ends the program itself. The
    # program has begun to read (its handler is set by then) when the pipe
    # has given it the first bytes.
    r, w = os.pipe()
    os.write(w, big[:12])
    p, pids = launched(copy_as(d, "unsqz"), [], d, statf, stdin=r)
    os.close(r)
    T.check_eq(len(pids), 1, "one process of unsqz")
    deadline = time.time() + 120
    while time.time() < deadline and p.poll() is None and pipe_holds(w):
        time.sleep(0.05)
    T.check(p.poll() is None and not pipe_holds(w), "unsqz waits for more input")
    for pid in pids:
        os.kill(pid, signal.SIGINT)
    T.check_eq(ended(p, statf), 258, "interrupted while its input waits")
    os.close(w)


def pipe_holds(fd):
    """The number of bytes that wait in the pipe of fd."""
    import array, fcntl, termios
    n = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, n)
    return n[0]


if __name__ == "__main__":
    os.environ.update(ENV)
    sys.exit(T.main({"stdout": t_stdout, "inplace": t_inplace, "damaged": t_damaged,
                     "terminal": t_terminal, "interrupt": t_interrupt}))
