"""pakt as a black box under Wine, with fixture archives from cpiofmt.

  pakt_test.py copyout    archives written byte for byte as the tables say
  pakt_test.py cpio       GNU cpio reads ours and we list its (skips without)
  pakt_test.py listing    -t and -tv text; selection
  pakt_test.py read       the formats read, header errors, damaged archives
  pakt_test.py stream     blocking, block sizes, volumes, pipes without a trailer
  pakt_test.py compress   -z both ways
  pakt_test.py filter     -F and its quoting
"""
import os
import random
import shutil
import subprocess
import sys
import time
import zlib

import archtest as T
import cpiofmt as F

sys.path.insert(0, os.path.join(T.TOP, "tests", "harness"))
import ptyrun  # noqa: E402
from cpiofmt import Member

PAKT = T.exe("pakt")
DRV = T.exe("codecdrv")
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(os.getcwd(), "pakt-root")
EVEN = 1_000_000_000          # file times keep even seconds only
# On a Wine drive: device 26 (Z:), inode 3, the archive attribute 0x200 on files.
WDEV, WINO = 26, 3
FILE_MODE, RO_MODE, DIR_MODE = 0o101777, 0o101555, 0o40777


def setup_root():
    os.makedirs(os.path.join(ROOT, "etc"), exist_ok=True)
    with open(os.path.join(ROOT, "etc", "passwd"), "w") as f:
        f.write("root;x;0;0;Root;/;sh\nann;x;104;10;Ann;/home/ann;sh\nverylongusername;x;7;10;;;\n")
    with open(os.path.join(ROOT, "etc", "group"), "w") as f:
        f.write("wheel;x;0;root\nstaff;x;10;ann\n")


def env(**extra):
    e = {"NLSPATH": "/nonexistent/%N", "TZ": "UTC0", "VX_NTSECURITYINFO_OFF": "1", "ROOTDIR": ROOT}
    e.update(extra)
    return e


def pakt(*args, stdin=b"", cwd=None, timeout=120, **extra):
    return T.run(PAKT, *args, stdin=stdin, cwd=cwd, env=env(**extra), timeout=timeout)


def crlf(s):
    return s.replace("\n", "\r\n").encode("latin-1")


def files(d, tree):
    """tree: name -> bytes (a file), None (a directory); made with even times."""
    for name, data in tree.items():
        p = os.path.join(d, name)
        if data is None:
            os.makedirs(p, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.write(data)
    for name in sorted(tree, key=len, reverse=True):
        os.utime(os.path.join(d, name), (EVEN, EVEN))


def wine_member(d, name, stored=None):
    """The member pakt writes for a file on a Wine drive."""
    p = os.path.join(d, name)
    st = os.stat(p)
    if os.path.isdir(p):
        mode = DIR_MODE if st.st_mode & 0o200 else 0o40555
        data = b""
    else:
        mode = FILE_MODE if st.st_mode & 0o200 else RO_MODE
        data = open(p, "rb").read()
    return Member(stored or name, data, mode=mode, dev=WDEV, ino=WINO, mtime=int(st.st_mtime))


USAGE = ("Usage:\tpakt -o [aBchHvz] [-yV volmask] [-C blocksize] [-O file]\n"
         "\tpakt -i [bBcdfHmrsStuv6qz] [-yV volmask] [-C blocksize] [-I file] [patterns]\n"
         "\tpakt -p [Badlmruv] directory\n")


def t_copyout():
    d = T.scratch("copyout")
    files(d, {"ab": b"abc", "even": b"12", "odd name": b"odd", "empty": b"", "dir": None,
              "dir/inner": b"x" * 5000, "ro": b"read only\n"})
    os.chmod(os.path.join(d, "ro"), 0o444)
    names = ["ab", "even", "odd name", "empty", "dir", "dir/inner", "ro"]
    ms = [wine_member(d, n) for n in names]
    listing = "".join(n + "\n" for n in names).encode()
    cases = [
        ([], F.binary(ms), 512),
        (["-h"], F.binary(ms, "le"), 512),
        (["-h", "-h"], F.binary(ms), 512),
        (["-H"], F.binary(ms, extra_word=True), 512),
        (["-c"], F.odc(ms), 512),
        (["-B"], F.binary(ms), 5120),
        (["-C", "10k"], F.binary(ms), 10240),
        (["-C", "3b"], F.odc(ms), 1536),
        (["-C", "1000"], F.binary(ms), 1000),
    ]
    for args, want, size in cases:
        a = ["-o"] + args
        if "-C" in args and args[1] == "3b":
            a = ["-oc", "-C", "3b"]
        code, out, err = pakt(*a, stdin=listing, cwd=d)
        blocks = len(F.blocked(want, size)) // size
        T.check_eq((code, err), (0, crlf("%d block%s\n" % (blocks, "" if blocks == 1 else "s"))),
                   "pakt %s: status and block count" % " ".join(a))
        T.check_eq(out, F.blocked(want, size), "pakt %s: the bytes" % " ".join(a))
    # An empty list: the trailer alone, all zeros but its name.
    code, out, err = pakt("-o", stdin=b"", cwd=d)
    T.check_eq((code, out, err), (0, F.blocked(F.binary([])), crlf("1 block\n")), "an empty list")
    # ./ dropped, TAB names, a missing file in the middle, -v.
    lst = b"./ab\ndir/inner\t\tstored\nmissing\neven\n"
    want = [wine_member(d, "ab"), wine_member(d, "dir/inner", "stored"), wine_member(d, "even")]
    code, out, err = pakt("-ov", stdin=lst, cwd=d)
    T.check_eq(out, F.blocked(F.binary(want)), "./, TAB and a missing file: the bytes")
    T.check_eq((code, err), (1, crlf("a ab\na dir/inner\tas\tstored\npakt: missing: File not found.\n"
                                     "a even\n%d blocks\n" % (len(F.blocked(F.binary(want))) // 512))),
               "./, TAB and a missing file: reports and status 1")
    # A name line longer than any name.
    code, out, err = pakt("-o", stdin=b"n" * 300 + b"\nab\n", cwd=d)
    T.check_eq((code, out, err), (1, F.blocked(F.binary([wine_member(d, "ab")])),
                                  crlf("pakt: %s: name too long\n1 block\n" % ("n" * 260))), "a 300-character line")
    # -O writes the archive to the named file; -yV to the masked name.
    for args, arc in ((["-o", "-O", "out.arc"], "out.arc"), (["-oyV", "vol#.arc"], "vol1.arc")):
        code, out, err = pakt(*args, stdin=b"ab\n", cwd=d)
        T.check_eq((code, out), (0, b""), "%s: nothing on standard output" % " ".join(args))
        with open(os.path.join(d, arc), "rb") as f:
            T.check_eq(f.read(), F.blocked(F.binary([wine_member(d, "ab")])), "%s: the archive" % arc)
    # Files that grow or shrink between their stat and their reads, or cannot
    # be read (paktfmt: write_member given a size the file does not have):
    # exactly the stated size is archived, cut or padded with spaces.
    grew = "pakt: warning--file size error in \"%s\"--file truncated\n"
    shrank = "pakt: warning--file size error in \"%s\"--file padded with spaces\n"
    body = bytes(range(256)) * 520
    cases = [  # (bytes in the file, size stated, unreadable, the member's data, report)
        (100, 100, False, body[:100], ""),
        (20, 10, False, body[:10], grew),
        (4, 10, False, body[:4] + b" " * 6, shrank),
        (2, 5, False, body[:2] + b" " * 3, shrank),
        (0, 7, False, b" " * 7, shrank),
        (131072, 65536, False, body[:65536], grew),
        (65546, 65541, False, body[:65541], grew),
        (65536, 65536, False, body[:65536], ""),
        (65536, 70000, False, body[:65536] + b" " * (70000 - 65536), shrank),
        (10, 10, True, b" " * 10, "pakt: read error on file \"%s\": Access denied.\n"),
    ]
    for i, (have, size, unreadable, data, report) in enumerate(cases):
        name = "sz%d" % i
        files(d, {name: body[:have]})
        code, out, err = T.run(T.exe("paktfmt"), str(size), name, *(["unreadable"] if unreadable else []), cwd=d,
                               env=env())
        m = wine_member(d, name)
        m.data = data
        T.check_eq((code, err, out), (1 if report else 0, crlf(report % name if report else ""),
                                      F.blocked(F.binary([m]))), "a file of %d bytes stated as %d%s" % (
                                          have, size, " (unreadable)" if unreadable else ""))
    # pakt archiving its own archive, which grows while it is read: the size
    # of the stat is archived, and 1455.
    files(d, {"big": body})
    code, out, err = pakt("-o", "-O", "self.arc", stdin=b"big\nself.arc\n", cwd=d)
    T.check_eq((code, err.count(crlf(grew % "self.arc"))), (1, 1), "its own archive growing: 1455, status 1")
    code, out, err = pakt("-it", "-I", "self.arc", cwd=d)
    T.check_eq((code, out), (0, crlf("big\nself.arc\n")), "its own archive growing: the archive reads back")


def t_cpio():
    if not T.have("cpio"):
        print("no GNU cpio: skipped")
        return T.SKIP
    d = T.scratch("cpio")
    tree = {"a": b"alpha\n", "dir": None, "dir/b": bytes(range(256)) * 20, "dir/odd": b"123", "c": b""}
    files(d, tree)
    names = ["a", "dir", "dir/b", "dir/odd", "c"]
    listing = "".join(n + "\n" for n in names).encode()
    # cpio extracts pakt's archives.
    for args, cargs in ((["-o"], ["--swap"]), (["-oh"], []), (["-oc"], [])):
        code, out, err = pakt(*args, stdin=listing, cwd=d)
        x = os.path.join(d, "x" + args[0])
        os.makedirs(x)
        r = subprocess.run(["cpio", "-id", "--quiet"] + ([] if args[0] != "-o" else []), input=out, cwd=x,
                           capture_output=True)
        if args[0] == "-o":
            # Our default is most significant byte first: GNU cpio notes the
            # reverse order and reads it all the same.
            pass
        for n in names:
            src, dst = os.path.join(d, n), os.path.join(x, n)
            if os.path.isdir(src):
                T.check(os.path.isdir(dst), "cpio %s: directory %s" % (args[0], n))
            else:
                T.check(os.path.exists(dst) and open(dst, "rb").read() == open(src, "rb").read(),
                        "cpio extracts %s from pakt %s" % (n, args[0]))
    # pakt lists cpio's archives in every format.
    for fmt in ("bin", "odc", "newc", "crc"):
        r = subprocess.run(["cpio", "-o", "-H", fmt, "--quiet"], input=listing, cwd=d, capture_output=True)
        code, out, err = pakt("-it", stdin=r.stdout, cwd=d)
        T.check_eq((code, out), (0, crlf("".join(n + "\n" for n in names))), "pakt lists cpio -H " + fmt)
        x = os.path.join(d, "y" + fmt)
        os.makedirs(x)
        code, out, err = pakt("-id", stdin=r.stdout, cwd=x)
        T.check(code == 0 and all(os.path.isdir(os.path.join(x, n)) or
                                  open(os.path.join(x, n), "rb").read() == tree[n] for n in names),
                "pakt extracts cpio -H %s (%s)" % (fmt, err.decode().strip()))


def lst_archive(members, fmt="bin"):
    return F.blocked({"bin": F.binary, "odc": F.odc}[fmt](members) if fmt in ("bin", "odc") else
                     F.newc(members, fmt == "crc"))


def t_listing():
    d = T.scratch("listing")
    now = int(time.time())
    day = 86400
    ms = [
        Member("reg", b"data", mode=0o100644, uid=0, gid=0, nlink=1, mtime=now - 10 * day),
        Member("dir/", mode=0o40755, uid=104, gid=10, nlink=2, mtime=now - 200 * day),
        Member("fifo", mode=0o10600, uid=7, gid=10, mtime=now + 30 * day),
        Member("chr", mode=0o20666, rdev=(4 << 8) | 65, mtime=now - 182 * day + 3600),
        Member("blk", mode=0o60660, rdev=(8 << 8) | 1, mtime=now - 182 * day - 3600),
        Member("link", mode=0o120777, data=b"reg", uid=555, gid=666, mtime=EVEN),
        Member("sock", mode=0o140755, mtime=EVEN),
        Member("odd", mode=0o170777, mtime=EVEN),
        Member("zero", mode=0o000644, mtime=EVEN),
        Member("attrs", mode=0o107777, mtime=EVEN),
    ]
    arc = lst_archive(ms)
    code, out, err = pakt("-it", stdin=arc, cwd=d)
    T.check_eq((code, out, err), (0, crlf("".join(m.name + "\n" for m in ms)), crlf("pakt: blocksize = 1\n1 block\n")),
               "-it names")

    def when(t):
        tm = time.gmtime(t)
        if now - t < 0 or now - t > 15724800:
            return time.strftime(" %b ", tm) + "%2d  %d " % (tm.tm_mday, tm.tm_year)
        return time.strftime(" %b ", tm) + "%2d %02d:%02d " % (tm.tm_mday, tm.tm_hour, tm.tm_min)

    want = [
        "-rw-r--r--   1 root     wheel    " + "       4 " + when(ms[0].mtime) + "reg",
        "drwxr-xr-x   2 ann      staff    " + "       0 " + when(ms[1].mtime) + "dir/",
        "prw-------   1 verylong staff    " + "       0 " + when(ms[2].mtime) + "fifo",
        "crw-rw-rw-   1 root     wheel    " + "   4, 65 " + when(ms[3].mtime) + "chr",
        "brw-rw----   1 root     wheel    " + "   8,  1 " + when(ms[4].mtime) + "blk",
        "lrwxrwxrwx   1 555      666      " + "       3 " + when(EVEN) + "link",
        "srwxr-xr-x   1 root     wheel    " + "       0 " + when(EVEN) + "sock",
        "xrwxrwxrwx   1 root     wheel    " + "       0 " + when(EVEN) + "odd",
        "-rw-r--r--   1 root     wheel    " + "       0 " + when(EVEN) + "zero",
        "-rwhrwsrwa   1 root     wheel    " + "       0 " + when(EVEN) + "attrs",
    ]
    code, out, err = pakt("-itv", stdin=arc, cwd=d)
    got = out.decode("latin-1").replace("\r\n", "\n").splitlines()
    for g, w in zip(got + [""] * len(want), want):
        T.check_eq(g, w, "-itv line")
    # Value letters take the next words while the word is still read: -itIv.
    with open(os.path.join(d, "a.arc"), "wb") as f:
        f.write(arc)
    code, out, err = pakt("-itIv", "a.arc", "reg", cwd=d)
    T.check_eq((code, out.decode().splitlines()), (0, [want[0]]), "-itIv a.arc reg")
    code, out, err = pakt("-itl", stdin=arc, cwd=d)
    T.check_eq((code, len(out.splitlines())), (0, len(ms)), "-l has no effect")

    # Selection.
    sel = lst_archive([Member(n) for n in ("a/b/c", "a/bc", "d/", "x.c", "X.C", "y/.hid", "TRAILER!!!x")])
    table = [
        (["a"], ["a/b/c", "a/bc"]),
        (["a/b"], ["a/b/c"]),
        (["a/b/"], []),
        (["d"], ["d/"]),
        (["*.c"], ["x.c", "X.C"]),
        (["-f", "a"], ["d/", "x.c", "X.C", "y/.hid", "TRAILER!!!x"]),
        (["-f"], []),
        (["y/*"], ["y/.hid"]),
        (["?/b?"], ["a/bc"]),
        (["a", "d"], ["a/b/c", "a/bc", "d/"]),
    ]
    for pats, want in table:
        flags = ["-itf"] if pats and pats[0] == "-f" else ["-it"]
        p = pats[1:] if flags == ["-itf"] else pats
        code, out, err = pakt(*flags, *p, stdin=sel, cwd=d)
        T.check_eq((code, out.decode().splitlines()), (0, want), "select %s" % pats)
    code, out, err = pakt("-it", "*.c", stdin=sel, cwd=d, DUALCASE="1")
    T.check_eq(out.decode().splitlines(), ["x.c"], "DUALCASE: case counts")


def t_read():
    d = T.scratch("read")
    ms = [Member("one", b"first\n", mtime=EVEN), Member("two", b"2" * 1001, mtime=EVEN)]
    names = crlf("one\ntwo\n")
    note = ("Note: archive header has reverse byte-order\n"
            "Use -h flag to create archives with similar header byte-ordering\n")
    for what, arc, args, errtext in (
            ("binary", F.binary(ms), ["-it"], ""),
            ("binary -h read with -h", F.binary(ms, "le"), ["-ith"], ""),
            ("binary -h", F.binary(ms, "le"), ["-it"], note),
            ("binary read with -h", F.binary(ms), ["-ith"], note),
            ("binary -H", F.binary(ms, extra_word=True), ["-itH"], ""),
            ("odc", F.odc(ms), ["-it"], ""),
            ("newc", F.newc(ms), ["-it"], ""),
            ("crc", F.newc(ms, crc=True), ["-it"], "")):
        code, out, err = pakt(*args, stdin=F.blocked(arc), cwd=d)
        T.check_eq((code, out, err), (0, names, crlf("pakt: blocksize = 1\n" + errtext + "%d blocks\n" %
                                                      (len(F.blocked(arc)) // 512))), what)
    # The note once, and the order it sets kept for later headers.
    arc = F.blocked(F.binary(ms, "le"))
    code, out, err = pakt("-it", stdin=arc, cwd=d)
    T.check_eq(err.count(b"Note:"), 1, "the note once")
    # newc name padding: a (namesize 2) none, ab (3) three bytes.
    arc = F.newc([Member("a", b"x"), Member("ab", b"yy")])
    T.check_eq(len(F.newc([Member("a")], with_trailer=False)), 112, "newc a: 112 bytes")
    code, out, err = pakt("-it", stdin=F.blocked(arc), cwd=d)
    T.check_eq(out, crlf("a\nab\n"), "newc padding read")
    # Names of 260 and 261 characters.
    long260, long261 = "n" * 260, "m" * 261
    code, out, err = pakt("-it", stdin=F.blocked(F.binary([Member(long260, b"z")])), cwd=d)
    T.check_eq((code, out), (0, crlf(long260 + "\n")), "a 260-character name")
    code, out, err = pakt("-it", stdin=F.blocked(F.binary([Member(long261, b"z")])), cwd=d)
    T.check_eq((code, err), (1, crlf("pakt: blocksize = 1\npakt: archive file name >260 characters\n1 block\n")),
               "a 261-character name stops the copy-in")
    # Tar and ustar are recognised and refused on their first header.
    tar = bytearray(1024)
    tar[:5] = b"file\0"
    ustar = bytearray(tar)
    ustar[257:263] = b"ustar\0"
    bad_magic = crlf("pakt: blocksize = 2\npakt: bad magic number in archive\n1 block\n")
    for what, arc in (("tar", bytes(tar)), ("ustar", bytes(ustar))):
        code, out, err = pakt("-it", "-C", "1024", stdin=arc, cwd=d)
        T.check_eq((code, err), (1, bad_magic), what)
    # Damaged headers.
    good = F.binary([Member("ok", b"1")], with_trailer=False)
    odc_bad = bytearray(F.odc([Member("x", b"1")]))
    odc_bad[20:26] = b"zzzzzz"
    newc_bad = bytearray(F.newc([Member("x", b"1")]))
    newc_bad[30:38] = b"--------"
    damaged = [
        ("namesize 0", F.binary([Member("x", b"1", namesize=0)]), "pakt: bad format in header\n"),
        ("namesize 65535", F.binary([Member("x", b"1", namesize=65535)]),
         "pakt: archive file name >260 characters\n"),
        ("bad odc field", bytes(odc_bad), "pakt: bad format in header\n"),
        ("bad newc field", bytes(newc_bad), "pakt: bad format in header\n"),
        ("bad magic after a member", good + b"\x12\x34" + b"\0" * 60, "pakt: bad magic number in archive\n"),
        ("unknown mode", F.binary([Member("m", b"", mode=0o150644), Member("n", b"")]),
         "m: Unknown mode field 150644\n"),
    ]
    for what, arc, text in damaged:
        code, out, err = pakt("-i", stdin=F.blocked(arc), cwd=d)
        e = err.decode("latin-1").replace("\r\n", "\n")
        T.check(code == 1 and text in e, "%s: status 1 and %r (%r)" % (what, text.strip(), e))
    # A name without its NUL ends at namesize all the same.
    code, out, err = pakt("-it", stdin=F.blocked(F.binary([Member("abc", b"", rawname=b"abcd")])), cwd=d)
    T.check_eq(out, crlf("abc\n"), "a name without NUL")
    # Data running past the end of the archive, and archives cut at many
    # offsets: the end of the input asks for the next volume, which cannot
    # be had here; a message and status 1 every time, never a hang.
    code, out, err = pakt("-i", stdin=F.binary([Member("big", b"x" * 100, size=100000)]), cwd=d)
    T.check(code == 1 and b"Unable to open terminal" in err, "filesize beyond the archive")
    full = F.blocked(F.binary(ms + [Member("three", b"3" * 30)]))
    cuts = list(range(1, len(F.binary(ms + [Member("three", b"3" * 30)])) - 1, 11))
    results = T.parallel([lambda n=n: pakt("-i", stdin=full[:n], cwd=d, timeout=60) for n in cuts])
    bad = [n for n, (code, out, err) in zip(cuts, results) if code != 1 or not err]
    T.check_eq(bad, [], "cut archives: status 1 and a message")
    # A reversed magic halfway: the note, then the rest read in that order.
    half = F.binary(ms[:1], with_trailer=False) + F.binary(ms[1:], "le")
    code, out, err = pakt("-it", stdin=F.blocked(half), cwd=d)
    T.check_eq((code, out, err.count(b"Note:")), (0, names, 1), "a reversed magic halfway")


def t_stream():
    d = T.scratch("stream")
    ms = [Member("f%d" % i, bytes([65 + i]) * (700 + i), mtime=EVEN) for i in range(8)]
    raw = F.binary(ms)
    names = crlf("".join(m.name + "\n" for m in ms))
    # The first read fixes the block size, reported in 512-byte units.
    for args, size, units in ((["-C", "3000"], 3000, 6), (["-B"], 5120, 10), ([], 512, 1)):
        arc = F.blocked(raw, size)
        code, out, err = pakt("-it", *args, stdin=arc, cwd=d)
        blocks = (len(arc) + (((size + 511) // 512 * 512)) - 1) // ((size + 511) // 512 * 512)
        T.check_eq((code, out, err.decode().splitlines()[0]), (0, names, "pakt: blocksize = %d" % units),
                   "-it %s: blocksize %d" % (" ".join(args), units))
    # Volumes: the archive cut at any byte, read with -yV through vol1, vol2;
    # the second volume is asked for on the terminal (Enter answers it).
    arc = F.blocked(raw)
    trailer_end = len(F.binary(ms)) - 1   # the pad byte after the trailer's name is not read
    for cut in (1, 100, 511, 512, 513, 3000, trailer_end - 1, trailer_end):
        vd = os.path.join(d, "cut%d" % cut)
        os.makedirs(vd)
        with open(os.path.join(vd, "vol1"), "wb") as f:
            f.write(arc[:cut])
        with open(os.path.join(vd, "vol2"), "wb") as f:
            f.write(arc[cut:])
        asked = cut < trailer_end
        steps = [("Insert volume #2, hit return", "\r")] if asked else []
        r = ptyrun.run([PAKT, "-ityV", "vol#"], steps, timeout=60, cwd=vd, env=env(), pipes=True)
        T.check_eq((r.status, r.out), (0, names.decode().replace("\r\n", "\n")), "volumes cut at %d" % cut)
        want_err = "pakt: blocksize = 1\n" + ("Volume 1: %d block%s\nInsert volume #2, hit return\n" % (
            -(-cut // 512), "" if -(-cut // 512) == 1 else "s") if asked else "")
        T.check(r.err.startswith(want_err), "cut at %d: %r" % (cut, r.err[:200]))
    # A pipe without a trailer, and an empty input: the count, 1131, and the
    # terminal that cannot be opened here.
    for what, data in (("no trailer", F.binary(ms, with_trailer=False)), ("empty", b"")):
        code, out, err = pakt("-it", stdin=data, cwd=d)
        e = err.decode().replace("\r\n", "\n")
        blocks = -(-len(data) // 512)
        want_end = ("%d block%s\nIf you want to go on, type device/file name when ready\n"
                    "pakt: Unable to open terminal \"CONIN$\": Invalid handle.\n") % (blocks, "" if blocks == 1 else "s")
        T.check(code == 1 and e.endswith(want_end), "%s: %r" % (what, e[-200:]))
    # Output blocks are exactly the size asked for, the last padded.
    files(d, {"data": bytes(range(256)) * 13})
    for size in ("1000", "4", "3b"):
        code, out, err = pakt("-o", "-C", size, stdin=b"data\n", cwd=d)
        n = {"1000": 1000, "4": 4, "3b": 1536}[size]
        want = F.blocked(F.binary([wine_member(d, "data")]), n)
        T.check_eq((code, out), (0, want), "-C %s: blocks of %d" % (size, n))


def lzw(data):
    code, out, _ = T.run(DRV, "-b", "16", stdin=data)
    return out


def t_compress():
    d = T.scratch("compress")
    rnd = random.Random(104)
    files(d, {"text": b"".join(b"line %d\n" % i for i in range(3000)),
              "noise": bytes(rnd.getrandbits(8) for _ in range(20000))})
    ms = [wine_member(d, "text"), wine_member(d, "noise")]
    plain = F.blocked(F.binary(ms))
    # -z: the LZW of the blocked archive, itself blocked.
    code, out, err = pakt("-oz", stdin=b"text\nnoise\n", cwd=d)
    z = lzw(plain)
    T.check_eq(out, F.blocked(z), "-oz: the LZW of the blocked archive, blocked")
    T.check_eq((code, err), (0, crlf("%d blocks\n%d blocks (compressed)\n" % (len(plain) // 512,
                                                                           len(F.blocked(z)) // 512))), "-oz counts")
    # -zv on incompressible data: a negative ratio first, then the counts.
    code, out, err = pakt("-ozv", stdin=b"noise\n", cwd=d)
    lines = err.decode().replace("\r\n", "\n").splitlines()
    nplain = F.blocked(F.binary([ms[1]]))
    zz = lzw(nplain)
    ratio = (len(nplain) - len(zz)) * 10000 // len(nplain) if len(nplain) >= len(zz) else \
        -((len(zz) - len(nplain)) * 10000 // len(nplain))
    T.check_eq(lines, ["a noise", "Compression: -%d.%02d%%" % (-ratio // 100, -ratio % 100),
                       "%d blocks" % (len(nplain) // 512), "%d blocks (compressed)" % (len(F.blocked(zz)) // 512)],
               "-ozv reports")
    # -iz reads LZW and gzip, also fed in short pieces through a pipe.
    gz = zlib.compressobj(6, zlib.DEFLATED, 31)
    gzipped = gz.compress(plain) + gz.flush()
    for what, data in (("lzw", F.blocked(z)), ("gzip", gzipped)):
        code, out, err = pakt("-itz", stdin=data, cwd=d)
        T.check_eq((code, out), (0, crlf("text\nnoise\n")), "-itz " + what)
        p = subprocess.Popen([T.WINERUN, PAKT, "-itz"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, cwd=d, env=dict(os.environ, **env()))
        try:
            for i in range(0, len(data), 777):
                p.stdin.write(data[i:i + 777])
                p.stdin.flush()
                time.sleep(0.002)
            p.stdin.close()
        except BrokenPipeError:
            pass   # pakt stops reading at the trailer
        out = p.stdout.read()
        p.wait()
        T.check_eq((p.returncode, out), (0, crlf("text\nnoise\n")), "-itz %s from a pipe in pieces" % what)
    # A gzip stream of a cut archive ends early: the decompress message.
    gz = zlib.compressobj(6, zlib.DEFLATED, 31)
    cut = gz.compress(plain[:3000]) + gz.flush()
    code, out, err = pakt("-itz", stdin=cut, cwd=d)
    T.check_eq((code, err.decode().replace("\r\n", "\n").splitlines()[-3:-1]),
               (1, ["pakt: decompress: unexpected end of file", "6 blocks"]), "a gzip of a cut archive")
    # Compressed archives cut at offsets all along: a message and status 1,
    # unless the cut left the whole archive (the end of the stream only
    # pads it).
    for what, data in (("lzw", F.blocked(z)), ("gzip", gzipped)):
        cuts = list(range(3, 40)) + list(range(40, len(data) - 1, len(data) // 40 + 1))
        results = T.parallel([lambda n=n: pakt("-itz", stdin=data[:n], cwd=d, timeout=60) for n in cuts])
        bad = [(n, code) for n, (code, out, err) in zip(cuts, results)
               if not ((code == 1 and err) or (code == 0 and out == crlf("text\nnoise\n")))]
        T.check_eq(bad, [], "%s archives cut short end with status 1 and a message" % what)
    # A corrupt code: the expander's text once, status 1.
    bad = bytearray(F.blocked(z))
    bad[200] ^= 0xFF
    bad[201] ^= 0x55
    code, out, err = pakt("-itz", stdin=bytes(bad), cwd=d)
    T.check_eq((code, err.count(b"pakt: decompress: compressed file is corrupt")), (1, 1), "a corrupt LZW code")
    code, out, err = pakt("-itz", stdin=b"plain text, not compressed\n", cwd=d)
    T.check_eq((code, err), (1, crlf("pakt: decompress: not in compressed format\n")), "-iz of plain data")


def t_filter():
    d = T.scratch("filter")
    files(d, {"a b.txt": b"with a blank\n", "plain": b"plain\n", "it's": b"quote\n", "50%": b"pct\n"})
    # cmd.exe as the interpreter (no SHELL): double quotes; names holding '"'
    # or '%' are refused.
    cmd_env = env()
    r = subprocess.run([T.WINERUN, PAKT, "-o", "-F", "type"], input=b"a b.txt\nplain\n50%\n", cwd=d,
                       capture_output=True, env={k: v for k, v in dict(os.environ, **cmd_env).items() if k != "SHELL"})
    T.check_eq(r.returncode, 1, "cmd: a refused name makes the status 1")
    T.check(b'pakt: "50%": name cannot be given to the command interpreter' in r.stderr,
            "cmd: a percent sign refused (%r)" % r.stderr)
    code, out, err = pakt("-it", stdin=r.stdout, cwd=d)
    T.check_eq(out, crlf("a b.txt\nplain\n"), "cmd: the filtered files archived")
    # A failing filter: reported with its status, not archived.
    r = subprocess.run([T.WINERUN, PAKT, "-o", "-F", "exit 3"], input=b"plain\n", cwd=d,
                       capture_output=True, env={k: v for k, v in dict(os.environ, **cmd_env).items() if k != "SHELL"})
    T.check(r.returncode == 1 and b'pakt: "plain": filter failed (status 3)' in r.stderr,
            "a failing filter (%r)" % r.stderr)
    code, out, err = pakt("-it", stdin=r.stdout, cwd=d)
    T.check_eq(out, b"", "a failing filter: nothing archived")
    # The suite's shell: POSIX single quotes, a quote inside as '\''.
    zsx = os.path.join(T.BIN, "zsx.exe")
    r = subprocess.run([T.WINERUN, PAKT, "-o", "-F", os.path.join(T.BIN, "codecdrv.exe").replace("/", "\\")
                        + " -b 12 <"], input=b"it's\na b.txt\n", cwd=d, capture_output=True,
                       env=dict(os.environ, **env(SHELL=T.winpath(zsx))))
    T.check_eq((r.returncode, r.stderr.count(b"block")), (0, 1), "zsx: quoted names (%r)" % r.stderr)
    code, out, err = pakt("-it", stdin=r.stdout, cwd=d)
    T.check_eq(out, crlf("it's\na b.txt\n"), "zsx: archived under their names")
    leftovers = [n for n in os.listdir(d) if n.lower().startswith("pakt")]
    T.check_eq(leftovers, [], "no temporary file left")


if __name__ == "__main__":
    setup_root()
    sys.exit(T.main({"copyout": t_copyout, "cpio": t_cpio, "listing": t_listing, "read": t_read,
                     "stream": t_stream, "compress": t_compress, "filter": t_filter}))
