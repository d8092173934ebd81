#!/usr/bin/env python3
"""clipput and clipget against the real clipboard of a Wine session under X,
beside a clipboard probe of the tests (clipprobe.exe) that empties the
clipboard, sets raw blocks and dumps CF_TEXT and CF_UNICODETEXT.

  clipboard.py
"""
import os, subprocess, sys
import winharness as wh
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import done, expect, problems





with wh.Session(os.environ.get("ZEB_TEST_NAME", "clipput.clipboard")) as s:
    bindir = os.path.join(s.build, "bin")

    def put(name, data):
        with open(os.path.join(s.workdir, name), "wb") as f:
            f.write(data)

    def get(name):
        p = os.path.join(s.workdir, name)
        return open(p, "rb").read() if os.path.exists(p) else None

    def run(prog, *args, stdin=None):
        """A program of the session; answers status, stdout, stderr."""
        with open(os.path.join(s.workdir, ".out"), "w+b") as o, open(os.path.join(s.workdir, ".err"), "w+b") as e:
            r = subprocess.run(["wine", os.path.join(bindir, prog + ".exe")] + list(args), env=s.env, cwd=s.workdir,
                               input=stdin, stdout=o, stderr=e, timeout=120,
                               **({} if stdin is not None else {"stdin": subprocess.DEVNULL}))
            o.seek(0)
            e.seek(0)
            return r.returncode, o.read(), e.read().decode("latin-1")

    def probe(*args):
        status, out, err = run("clipprobe", *args)
        if status:
            problems.append(f"clipprobe {args}: status {status}")
        return out.decode().split("\r\n")[:-1]

    def dump_text():
        line = probe("dump")[0].split()
        return bytes.fromhex(line[2]) if len(line) > 2 else (b"" if line[1] == "0" else None)

    # The round trip, byte for byte: CR LF lines and every byte but NUL.
    data = b"line one\r\nline two\r\n" + bytes(range(1, 256)) + b"\r\nend"
    put("all.txt", data)
    expect("clipput a file", run("clipput", "all.txt"), (0, b"", ""))
    expect("the clipboard's text", dump_text(), data)
    expect("clipget", run("clipget"), (0, data, ""))
    expect("clipget into a file", run("clipget", "copy.txt")[0], 0)
    expect("the file", get("copy.txt"), data)

    # 4096 and 4097 bytes: the block grows and the text still ends with NUL.
    for n in (4095, 4096, 4097, 100000):
        d = bytes(0x41 + i % 26 for i in range(n))
        put("n.txt", d)
        run("clipput", "n.txt")
        expect(f"{n} bytes", dump_text(), d)

    # From standard input a final Ctrl-Z ends the text; from a file it stays.
    expect("Ctrl-Z from a pipe", (run("clipput", stdin=b"typed\r\n\x1a")[0], dump_text()), (0, b"typed\r\n"))
    expect("Ctrl-Z inside", (run("clipput", stdin=b"a\x1ab")[0], dump_text()), (0, b"a\x1ab"))
    put("z.txt", b"file\x1a")
    expect("Ctrl-Z from a file", (run("clipput", "z.txt")[0], dump_text()), (0, b"file\x1a"))
    expect("empty input", (run("clipput", stdin=b"")[0], dump_text()), (0, b""))

    # An older Unicode text goes with the new one.
    probe("unicode", "old text")
    run("clipput", stdin=b"new")
    expect("CF_UNICODETEXT after clipput", probe("dump")[1], "unicode 6 6e0065007700")

    # -n: a line end for text without one, and for empty text.
    for text, want in ((b"abc", b"abc\r\n"), (b"abc\r\n", b"abc\r\n"), (b"a\r\nb", b"a\r\nb\r\n"), (b"", b"\r\n")):
        run("clipput", stdin=text)
        expect(f"clipget -n of {text!r}", run("clipget", "-n"), (0, want, ""))

    # Blocks that clipput would not make: no NUL, odd sizes. clipget reads
    # what the block holds and never past it (Wine hands another process
    # such a block with its last byte made the NUL, as the probe sees too).
    for raw in ("616263", "61626364656667", "41"):
        probe("raw", raw)
        seen = dump_text()
        status, out, err = run("clipget")
        expect(f"a block of {raw} without NUL", (status, out, err), (0, seen, ""))
        if not bytes.fromhex(raw).startswith(out):
            problems.append(f"a block of {raw}: {out!r} is more than the block")
    probe("raw", "6162006364")
    expect("a block with a NUL inside", run("clipget"), (0, b"ab", ""))

    # A Unicode text alone is read through the text format made from it.
    probe("unicode", "only unicode")
    expect("an old Unicode text", run("clipget"), (0, b"only unicode", ""))

    # An empty clipboard: status 2, with and without the report, and an
    # existing file stays as it was.
    probe("empty")
    status, out, err = run("clipget")
    expect("empty clipboard", (status, out, err.split(":")[0:2]), (2, b"", ["clipget", " No text format on clipboard"]))
    expect("empty clipboard, quiet", run("clipget", "-q"), (2, b"", ""))
    put("keep.txt", b"keep me")
    expect("empty clipboard, file", (run("clipget", "-q", "keep.txt")[0], get("keep.txt")), (2, b"keep me"))

    # A file that cannot be made: reported even with -q.
    run("clipput", stdin=b"x")
    status, out, err = run("clipget", "-q", "nodir\\x.txt")
    expect("file not made", (status, err.split(":")[0]), (4, "nodir\\x.txt"))

    # Standard output that cannot take the text: a failure of the file.
    with open("/dev/full", "wb") as full:
        r = subprocess.run(["wine", os.path.join(bindir, "clipget.exe")], env=s.env, cwd=s.workdir,
                           stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE, timeout=120)
    expect("clipget to a full device", (r.returncode, r.stderr.decode("latin-1").split(":")[0]),
           (4, "standard output"))

done("clipboard")
