"""pakt's copy-in and pass mode as a black box: what is created, with which
attributes, what is refused, and the questions asked at the terminal.

  pakt_extract_test.py extract    members of every kind, options, formats
  pakt_extract_test.py unsafe     member names that would reach outside
  pakt_extract_test.py links      newc link groups, crc sums
  pakt_extract_test.py pass       pass mode
  pakt_extract_test.py terminal   -r answers and volumes asked for on a pty
"""
import os
import shutil
import subprocess
import sys
import time
import zlib

import archtest as T
import cpiofmt as F
from cpiofmt import Member
from pakt_test import EVEN, crlf, env, files, pakt, setup_root

sys.path.insert(0, os.path.join(T.TOP, "tests", "harness"))
import ptyrun  # noqa: E402


def arc(members, fmt="bin"):
    if fmt == "bin":
        return F.blocked(F.binary(members))
    if fmt == "odc":
        return F.blocked(F.odc(members))
    return F.blocked(F.newc(members, fmt == "crc"))


read = T.read_file


def err_lines(err):
    return err.decode("latin-1").replace("\r\n", "\n").splitlines()


def t_extract():
    d = T.scratch("extract")
    old, new = EVEN, EVEN + 86400
    # Data, a read-only member, -m times, a directory finished after the
    # files written into it.
    ms = [Member("dir", mode=0o40755, mtime=old),
          Member("dir/file", b"in the directory\n", mode=0o100644, mtime=old),
          Member("ro", b"read only\n", mode=0o100444, mtime=old),
          Member("empty", b"", mode=0o100644, mtime=old)]
    x = os.path.join(d, "x")
    os.makedirs(x)
    code, out, err = pakt("-imv", stdin=arc(ms), cwd=x)
    T.check_eq((code, out), (0, crlf("x dir\nx dir/file\nx ro\nx empty\n")), "-imv: status and progress")
    T.check_eq([read(x, "dir/file"), read(x, "ro"), read(x, "empty")], [b"in the directory\n", b"read only\n", b""],
               "the data")
    T.check_eq(os.stat(os.path.join(x, "ro")).st_mode & 0o222, 0, "a read-only member is read-only")
    T.check_eq([int(os.stat(os.path.join(x, n)).st_mtime) for n in ("dir", "dir/file", "ro")], [old] * 3,
               "-m: the members' times, the directory's set last")
    # Existing files: newer or equal kept (1142), older replaced, -u replaces.
    y = os.path.join(d, "y")
    files(y, {"newer": b"keep", "equal": b"keep", "older": b"replace", "forced": b"replace"})
    os.utime(os.path.join(y, "newer"), (new, new))
    os.utime(os.path.join(y, "older"), (old - 86400, old - 86400))
    os.utime(os.path.join(y, "forced"), (new, new))
    ms = [Member(n, b"from the archive", mtime=old) for n in ("newer", "equal", "older")]
    code, out, err = pakt("-i", stdin=arc(ms), cwd=y)
    T.check_eq((code, err_lines(err)[1:3]), (1, ['Existing file "newer" is newer', 'Existing file "equal" is newer']),
               "1142 for newer and equal")
    T.check_eq([read(y, n) for n in ("newer", "equal", "older")], [b"keep", b"keep", b"from the archive"],
               "newer and equal kept, older replaced")
    code, out, err = pakt("-iu", stdin=arc([Member("forced", b"from the archive", mtime=old)]), cwd=y)
    T.check_eq((code, read(y, "forced")), (0, b"from the archive"), "-u replaces a newer file")
    os.chmod(os.path.join(y, "forced"), 0o444)
    code, out, err = pakt("-iu", stdin=arc([Member("forced", b"again", mtime=old)]), cwd=y)
    T.check_eq((code, read(y, "forced")), (0, b"again"), "-u replaces a read-only file")
    # Missing parents without and with -d; an existing directory member.
    z = os.path.join(d, "z")
    os.makedirs(os.path.join(z, "there"))
    ms = [Member("a/b/c", b"deep", mtime=old), Member("there", mode=0o40755, mtime=old)]
    code, out, err = pakt("-i", stdin=arc(ms), cwd=z)
    T.check_eq((code, err_lines(err)[1:2]), (1, ['pakt: cannot create file "a/b/c": Path not found.']),
               "a missing parent without -d")
    code, out, err = pakt("-id", stdin=arc(ms), cwd=z)
    T.check_eq((code, read(z, "a/b/c")), (0, b"deep"), "-d makes the parents; an existing directory is no error")
    # -q: CR dropped, every LF written as CR LF.
    q = os.path.join(d, "q")
    os.makedirs(q)
    code, out, err = pakt("-iq", stdin=arc([Member("text", b"a\r\nb\nc\r\r\n")]), cwd=q)
    T.check_eq((code, read(q, "text")), (0, b"a\r\nb\r\nc\r\n"), "-q")
    # Swaps: halfwords then bytes, per 4096-byte piece, tails left alone.
    s = os.path.join(d, "s")
    os.makedirs(s)
    big = bytes(i % 251 for i in range(10002))

    def swapped(data, mode):
        out = bytearray()
        for i in range(0, len(data), 4096):
            p = bytearray(data[i:i + 4096])
            if mode & 2:
                for k in range(0, len(p) // 4 * 4, 4):
                    p[k:k + 4] = p[k + 2:k + 4] + p[k:k + 2]
            if mode & 1:
                for k in range(0, len(p) // 2 * 2, 2):
                    p[k], p[k + 1] = p[k + 1], p[k]
            out += p
        return bytes(out)

    table = [("-s", 1, b"\1\2\3\4", b"\2\1\4\3"), ("-S", 2, b"\1\2\3\4", b"\3\4\1\2"),
             ("-b", 3, b"\1\2\3\4", b"\4\3\2\1"), ("-b", 3, b"\1\2\3\4\5", b"\4\3\2\1\5"),
             ("-b", 3, b"\1\2\3\4\5\6", b"\4\3\2\1\6\5"), ("-S", 2, b"\1\2\3\4\5\6", b"\3\4\1\2\5\6"),
             ("-s", 1, b"\1\2\3\4\5", b"\2\1\4\3\5"), ("-b", 3, big, swapped(big, 3)),
             ("-S", 2, big, swapped(big, 2))]
    for i, (flag, mode, data, want) in enumerate(table):
        code, out, err = pakt("-iu" + flag[1], stdin=arc([Member("sw%d" % i, data)]), cwd=s)
        T.check_eq((code, read(s, "sw%d" % i)), (0, want), "%s on %d bytes" % (flag, len(data)))
    # Kinds that are not made, each reported; the others still extracted.
    k = os.path.join(d, "kinds")
    os.makedirs(k)
    ms = [Member("fifo", mode=0o10644), Member("chr", mode=0o20644, rdev=0x401), Member("link", b"target", mode=0o120777),
          Member("sock", mode=0o140755), Member("odd", mode=0o170644), Member("plain", b"still here")]
    code, out, err = pakt("-i", stdin=arc(ms), cwd=k)
    T.check_eq((code, err_lines(err)[1:-1]), (1, [
        "pakt: fifo: Invalid function.",
        "pakt: chr: cannot set mode: File not found.",
        "pakt: link: symbolic links not supported by OS",
        "sock: Unknown mode field 140755",
        "odd: Unknown mode field 170644"]), "fifo, special, link, socket and unknown kinds")
    T.check_eq((read(k, "plain"), sorted(os.listdir(k))), (b"still here", ["plain"]), "only the plain file is made")
    # Every format, and a gzip-compressed archive.
    for fmt in ("odc", "newc", "crc"):
        f = os.path.join(d, fmt)
        os.makedirs(f)
        code, out, err = pakt("-id", stdin=arc([Member("p/q", b"data of " + fmt.encode(), mtime=old)], fmt), cwd=f)
        T.check_eq((code, read(f, "p/q")), (0, b"data of " + fmt.encode()), "extract " + fmt)
    g = os.path.join(d, "gz")
    os.makedirs(g)
    c = zlib.compressobj(6, zlib.DEFLATED, 31)
    gz = c.compress(arc([Member("zipped", b"inflated\n" * 1000)])) + c.flush()
    code, out, err = pakt("-iz", stdin=gz, cwd=g)
    T.check_eq((code, read(g, "zipped")), (0, b"inflated\n" * 1000), "-iz of gzip")
    # Data running past the end of the archive: reported, never hangs.
    code, out, err = pakt("-i", stdin=F.binary([Member("cut", b"x" * 10, size=5000)]), cwd=g)
    T.check(code == 1 and err, "a member cut short")


def t_unsafe():
    top = T.scratch("unsafe")
    case = os.path.join(top, "case")
    os.makedirs(os.path.join(case, "sub"))
    files(top, {"planted": b"planted\n", "victim/x": b"planted\n"})
    before = sorted(os.listdir(top))
    bad = ["../planted", "sub/../../planted", "..\\planted", "sub\\..\\..\\victim\\x", "a/../../planted",
           "..", "sub/..", "...", ". ./planted", "CON", "con.txt", "dir/aux.c", "Nul", "COM1", "lpt2.log",
           "CONIN$", "conout$.x"]
    ms = [Member(n, b"overwritten\n") for n in bad] + [Member("fine", b"kept\n")]
    code, out, err = pakt("-id", stdin=arc(ms), cwd=case)
    lines = err_lines(err)
    T.check_eq(code, 1, "unsafe names make the status 1")
    for n in bad:
        T.check('pakt: "%s": unsafe member name, skipped' % n in lines, "refused: " + n)
    T.check_eq([read(top, "planted"), read(top, "victim/x")], [b"planted\n", b"planted\n"], "planted files untouched")
    T.check_eq(sorted(os.listdir(top)), before, "nothing created beside the case directory")
    T.check_eq(sorted(os.listdir(case)), ["fine", "sub"], "inside only the safe member")
    # Leading drives and separators are dropped, with one note a run.
    ms = [Member("/abs/one", b"1"), Member("C:two", b"2"), Member("C:/three", b"3"), Member("//server/four", b"4"),
          Member("\\five", b"5"), Member("a..b", b"6"), Member("..c", b"7"), Member(".x", b"8")]
    code, out, err = pakt("-id", stdin=arc(ms), cwd=case)
    T.check_eq((code, err_lines(err).count("pakt: removing leading drive and separators from member names")), (0, 1),
               "leading parts dropped, noted once")
    T.check_eq([read(case, n) for n in ("abs/one", "two", "three", "server/four", "five", "a..b", "..c", ".x")],
               [b"1", b"2", b"3", b"4", b"5", b"6", b"7", b"8"], "each made inside")
    T.check_eq(sorted(os.listdir(top)), before, "still nothing outside")
    # -t lists them as stored.
    code, out, err = pakt("-it", stdin=arc(ms), cwd=case)
    T.check_eq(out, crlf("".join(m.name + "\n" for m in ms)), "-t shows the stored names")
    # Pass mode refuses such input names too.
    os.makedirs(os.path.join(case, "passed"))
    code, out, err = pakt("-pd", "passed", stdin=b"../planted\nsub\n", cwd=case)
    T.check_eq((code, 'pakt: "../planted": unsafe member name, skipped' in err_lines(err)), (1, True), "pass refuses ..")


def t_links():
    d = T.scratch("links")
    data = b"shared data\n" * 10
    groups = {
        "last": [Member("l1", b"", nlink=3, ino=7), Member("l2", b"", nlink=3, ino=7), Member("l3", data, nlink=3, ino=7)],
        "first": [Member("f1", data, nlink=2, ino=8), Member("f2", b"", nlink=2, ino=8)],
        "absent": [Member("a1", b"", nlink=2, ino=9), Member("a2", b"", nlink=2, ino=9)],
    }
    for what, ms in groups.items():
        x = os.path.join(d, what)
        os.makedirs(x)
        for m in ms:
            m.mode = 0o100444
            m.mtime = EVEN
        code, out, err = pakt("-im", stdin=arc(ms, "newc"), cwd=x)
        want = b"" if what == "absent" else data
        T.check_eq((code, [read(x, m.name) for m in ms]), (0, [want] * len(ms)), "newc links, data %s" % what)
        T.check_eq([os.stat(os.path.join(x, m.name)).st_mode & 0o222 for m in ms], [0] * len(ms),
                   "%s: every name gets its mode" % what)
    # Another device's inode 7 is another group.
    x = os.path.join(d, "devices")
    os.makedirs(x)
    ms = [Member("g1", b"", nlink=2, ino=7, devminor=1), Member("h1", data, nlink=2, ino=7, devminor=2)]
    code, out, err = pakt("-i", stdin=arc(ms, "newc"), cwd=x)
    T.check_eq([read(x, "g1"), read(x, "h1")], [b"", data], "groups keyed by device too")
    # crc sums: right, and wrong (the file is kept, status 1).
    x = os.path.join(d, "crc")
    os.makedirs(x)
    code, out, err = pakt("-i", stdin=arc([Member("good", data)], "crc"), cwd=x)
    T.check_eq((code, err_lines(err)[1:-1]), (0, []), "a right crc sum")
    code, out, err = pakt("-i", stdin=arc([Member("bad", data, check=12345)], "crc"), cwd=x)
    T.check_eq((code, err_lines(err)[1:-1], read(x, "bad")), (1, ['pakt: "bad": checksum error'], data),
               "a wrong crc sum")


def t_pass():
    d = T.scratch("pass")
    src = os.path.join(d, "src")
    files(src, {"top": b"top\n", "sub": None, "sub/deep": b"deep\n" * 100, "sub/empty": b""})
    names = b"src\nsrc/top\nsrc/sub\nsrc/sub/deep\nsrc/sub/empty\n"
    os.makedirs(os.path.join(d, "out"))
    code, out, err = pakt("-pdmv", "out", stdin=names, cwd=d)
    T.check_eq((code, err_lines(err)), (0, ["p out/src", "p out/src/top", "p out/src/sub", "p out/src/sub/deep",
                                             "p out/src/sub/empty"]), "-pdmv: status and progress")
    T.check(subprocess.run(["diff", "-r", src, os.path.join(d, "out", "src")]).returncode == 0, "the tree copied")
    T.check_eq(int(os.stat(os.path.join(d, "out/src/sub/deep")).st_mtime), EVEN, "-m: the source's time")
    # Again into the same tree: existing directories are fine, files equal.
    code, out, err = pakt("-pd", "out", stdin=names, cwd=d)
    T.check_eq((code, err_lines(err)), (1, ['Existing file "out/src/top" is newer', 'Existing file "out/src/sub/deep" is newer',
                                             'Existing file "out/src/sub/empty" is newer']), "again: 1142 for files only")
    # Into its own directory: 1142, with -u the same-file report.
    code, out, err = pakt("-p", ".", stdin=b"top\n", cwd=src)
    T.check_eq((code, err_lines(err)), (1, ['Existing file "./top" is newer']), "-p into its own directory")
    code, out, err = pakt("-pu", ".", stdin=b"top\n", cwd=src)
    T.check_eq((code, err_lines(err)), (1, ['pakt: source "top" and target "./top" are identical']),
               "-pu into its own directory")
    T.check_eq(read(src, "top"), b"top\n", "the source untouched")
    # Other files, older and newer.
    files(os.path.join(d, "other"), {"top": b"older copy"})
    os.utime(os.path.join(d, "other", "top"), (EVEN - 100, EVEN - 100))
    code, out, err = pakt("-p", os.path.join("..", "other"), stdin=b"top\n", cwd=src)
    T.check_eq((code, read(os.path.join(d, "other"), "top")), (0, b"top\n"), "an older file replaced")
    # d: mapped to a directory in the Wine prefix: /usr/x goes to d:usr/x.
    prefix = os.path.join(T.BUILD, "wineprefix", "dosdevices")
    mapped = os.path.join(d, "mapped")
    os.makedirs(mapped)
    link = os.path.join(prefix, "d:")
    if os.path.lexists(link):
        print("the prefix has a d: already: skipped that part")
        return
    os.symlink(mapped, link)
    try:
        files(d, {"usr/x": b"via d:\n"})
        code, out, err = pakt("-pdv", "d:", stdin=b"/" + os.path.join(d, "usr/x").lstrip("/").encode() + b"\n", cwd=d)
        want = os.path.join(mapped, os.path.join(d, "usr/x").lstrip("/"))
        T.check(code == 0 and os.path.exists(want) and open(want, "rb").read() == b"via d:\n",
                "into d:, the name without its leading separator (%s)" % err_lines(err))
    finally:
        os.unlink(link)


def t_terminal():
    d = T.scratch("terminal")
    ms = [Member("one", b"1" * 600), Member("two", b"2" * 600), Member("three", b"3" * 600), Member("four", b"4" * 600)]
    with open(os.path.join(d, "a.arc"), "wb") as f:
        f.write(arc(ms))
    # -r: a new name, "." for its own, an empty answer skips, EOF stops.
    x = os.path.join(d, "r")
    os.makedirs(x)
    steps = [('Rename "one" as\\.\\.\\.', "uno\r"), ('Rename "two" as\\.\\.\\.', ".\r"),
             ('Rename "three" as\\.\\.\\.', "\r"), ('Rename "four" as\\.\\.\\.', "EOF")]
    r = ptyrun.run([T.exe("pakt"), "-ir"], steps, timeout=60, cwd=x, env=env(), stdin=os.path.join(d, "a.arc"))
    T.check_eq(r.status, 1, "-r: status 1 after the end of input")
    T.check('File "three" skipped.' in r.err and "pakt: interactive EOF" in r.err, "-r reports (%r)" % r.err)
    T.check_eq(sorted(os.listdir(x)), ["two", "uno"], "-r: renamed, kept, skipped, stopped")
    # 1131: a name that does not open, then one that does.
    y = os.path.join(d, "v")
    os.makedirs(y)
    whole = arc(ms)
    with open(os.path.join(y, "part2"), "wb") as f:
        f.write(whole[512:])
    cut = os.path.join(y, "part1")
    with open(cut, "wb") as f:
        f.write(whole[:512])
    steps = [("type device/file name when ready", "nosuch\r"), ("nosuch: File not found", None),
             ("type device/file name when ready", "part2\r")]
    r = ptyrun.run([T.exe("pakt"), "-it"], steps, timeout=60, cwd=y, env=env(), stdin=cut)
    T.check_eq((r.status, r.out), (0, "one\ntwo\nthree\nfour\n"), "1131: asked again after a wrong name (%r)" % r.err)
    # A mask: every volume asked for with 1137, Enter answers it.
    with open(os.path.join(y, "vol1"), "wb") as f:
        f.write(whole[:1024])
    with open(os.path.join(y, "vol2"), "wb") as f:
        f.write(whole[1024:])
    steps = [("Insert volume #1, hit return", "\r"), ("Insert volume #2, hit return", "\r")]
    r = ptyrun.run([T.exe("pakt"), "-itV", "vol#"], steps, timeout=60, cwd=y, env=env(), pipes=True)
    T.check_eq((r.status, r.out), (0, "one\ntwo\nthree\nfour\n"), "-V: both volumes asked for (%r)" % r.err)
    # -y: the first without a question; end of input at the second question.
    r = ptyrun.run([T.exe("pakt"), "-ityV", "vol#"], [("Insert volume #2, hit return", "EOF")], timeout=60, cwd=y,
                   env=env(), pipes=True)
    T.check_eq(r.status, 1, "-y, then end of input at the prompt")
    T.check("Insert volume #1" not in r.err, "-y: no question for the first volume")
    # A wrong name under -y ends the run.
    r = ptyrun.run([T.exe("pakt"), "-ityV", "missing#"], [], timeout=60, cwd=y, env=env(), pipes=True)
    T.check_eq((r.status, r.err.strip()), (1, "pakt: missing1: File not found."), "-y: a failed open exits 1")


if __name__ == "__main__":
    setup_root()
    sys.exit(T.main({"extract": t_extract, "unsafe": t_unsafe, "links": t_links, "pass": t_pass,
                     "terminal": t_terminal}))
