#!/usr/bin/env python3
"""Loads and scripts with generated inputs: block boundaries of the loader,
hostile files and scripts, temporary files left behind, failing writes."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quavt import run, Checks, case_maker, get, leftovers, put, winpath  # noqa: E402

c = Checks()
case = case_maker("loads")


# The first block of the text file holds source bytes 0-15359; the byte at
# 15360 is read ahead.
HEAD = b"a" * 99 + b"\n"
PAD = HEAD * 153  # 15300 bytes

# A CR as the block's last byte, its LF read ahead: one CR LF line.
d = case("cr-at-block-end")
src = PAD + b"b" * 59 + b"\r\n" + b"end\n"
put(d, "f", src)
st, out, err = run(["-e", "-s", "f"], b"154l\n155l\n=\nw! out\n", cwd=d)
c.eq("cr at 15359: lines", out, b"b" * 59 + b"$\r\nend$\r\n155 \r\n")
c.eq("cr at 15359: written back", get(d, "out"), src.replace(b"\n", b"\r\n").replace(b"\r\r\n", b"\r\n"))
st, out, err = run(["-e", "-s", "f"], b"154l\nw! out\n", env={"QUILINIT": "set notosscr"}, cwd=d)
c.eq("cr at 15359 without tosscr", out, b"b" * 59 + b"^M$\r\n")
c.eq("cr at 15359 without tosscr: bytes kept", get(d, "out"), src)

# A ^Z as the block's last byte is text; only the file's last byte is dropped.
d = case("ctrl-z")
src = PAD + b"c" * 59 + b"\x1a" + b"\nend\n\x1a"
put(d, "f", src)
st, out, err = run(["-e", "-s", "f"], b"154l\n=\nw! out\n", cwd=d)
c.eq("^Z at 15359", out, b"c" * 59 + b"^Z$\r\n155 \r\n")
c.eq("^Z at 15359 written back", get(d, "out"), src[:-1].replace(b"\n", b"\r\n"))

# Line starts at the block boundary: a newline as the block's last byte.
d = case("newline-at-block-end")
src = PAD + b"d" * 59 + b"\n" + b"e\n"
put(d, "f", src)
st, out, err = run(["-e", "-s", "f"], b"154p\n155p\n=\n", cwd=d)
c.eq("newline at 15359", out, b"d" * 59 + b"\r\ne\r\n155 \r\n")

# A line cut at 2047 bytes, with its rest reaching into the next block.
d = case("cut-across-blocks")
src = b"x" * 15000 + b"y" * 5000 + b"\nz\n"
put(d, "f", src)
st, out, err = run(["-e", "f"], b"=\n2p\n", cwd=d)
c.eq("long line across blocks", out,
     b'"f" 2 lines, 20003 characters 1 Lines too long - truncated \r\n2 \r\nz\r\n')

# Hostile files load as the Part says and touch nothing but their copies.
d = case("hostile-files")
files = {
    "nuls": b"\0" * 1000 + b"\n" + b"a\0b\n",
    "lone-cr": b"a\rb\rc\n" * 100,
    "hundred-k": b"q" * 100000 + b"\nend\n",
    "no-newline": b"only",
    "ctrl-zs": b"\x1a\x1a\n\x1a",
}
for name, data in files.items():
    put(d, name, data)
expect = {
    "nuls": b'"nuls" 2 lines, 1005 characters (1001 null, 0 non-Ascii) \r\n2 \r\n',
    "lone-cr": b'"lone-cr" 100 lines, 600 characters \r\n100 \r\n',
    "hundred-k": b'"hundred-k" 2 lines, 100005 characters 1 Lines too long - truncated \r\n2 \r\n',
    "no-newline": b'"no-newline" [Incomplete last line]  1 lines, 4 characters \r\n1 \r\n',
    "ctrl-zs": b'"ctrl-zs" 1 lines, 3 characters \r\n1 \r\n',
}
for name in files:
    st, out, err = run(["-e", name], b"=\n", cwd=d)
    c.eq("load " + name, (st, out, err), (0, expect[name], b""))
c.eq("hostile files: nothing else made", sorted(os.listdir(d)), sorted(files))

# 600,000 lines: the first 500,000 load, then the limit.
d = case("too-many-lines")
put(d, "f", b"x\n" * 600000)
st, out, err = run(["-e", "-s", "f"], b"", cwd=d)
c.eq("600,000 lines in a script", (st, err), (1, b"Not that many lines in buffer\r\n"))
keys = b"=<CR>:q!<CR>"
put(d, "keys", b":=<CR>:q!<CR>")
st, out, err = run(["-e", "-s", "f"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}, cwd=d)
c.eq("600,000 lines at a terminal: the session goes on", (st, err), (0, b"Not that many lines in buffer\r\n"))
# What loaded is not the file: w does not put it over the file, q leaves.
put(d, "keys", b":w<CR>:q<CR>")
st, out, err = run(["-e", "-s", "f"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}, cwd=d)
c.eq("600,000 lines: w refused", (st, err),
     (0, b'Not that many lines in buffer\r\nFile exists - use "w! f" to overwrite\r\n'))
c.eq("600,000 lines: the file as it was", get(d, "f"), b"x\n" * 600000)

# Hostile scripts: messages, no crash.
d = case("hostile-scripts")
put(d, "f", b"a\nb\n")
scripts = [
    (b"p" * 10000 + b"\n", 1, b"Command too long\r\n", b""),
    (b"|".join([b"1p"] * 600) + b"\n", 0, b"", b"a\r\n" * 600),
    (b"1s/a/x\\", 0, b"", b"\r\n"),
    (b"99999999999999999999p\n", 1, b"Not that many lines in buffer\r\n", b""),
    (b"1,99999999999999d\n", 1, b"Not that many lines in buffer\r\n", b""),
    (b"+99999999999999999999\n", 1, b"Not that many lines in buffer\r\n", b""),
    (b"1d 99999999999999999\n", 1, b"Not that many lines in buffer\r\n", b""),
    (b"set ts=999999999999999999 ts?\n", 0, b"", b"tabstop=8 \r\n"),
    (b"1z99999999999\n", 0, b"", b"a\r\nb\r\n"),
    (b"\\", 1, b"Regular expression \\ must be followed by / or ?\r\n", b""),
]
for i, (script, status, err_want, out_want) in enumerate(scripts):
    st, out, err = run(["-e", "-s", "f"], script, cwd=d)
    c.eq("script %d" % i, (st, err, out), (status, err_want, out_want))

# 5,000 lines walked by a global command, each running a command.
d = case("global-walk")
put(d, "f", b"".join(b"%d\n" % i for i in range(5000)))
st, out, err = run(["-e", "-s", "f"], b"g/0$/d\n=\n", cwd=d)
c.eq("5,000-line global", (st, err, out), (0, b"", b"500 fewer lines in file after global \r\n4500 \r\n"))

# No temporary file is left, whichever way a session ends.
d = case("temporary-files")
put(d, "f", b"a\n")
put(d, "rc", b"set maxbuffers=20\n")
endings = [
    (["-e", "-s", "f"], b"q\n", {}),
    (["-e", "-s", "f"], b"bogus\n", {}),
    (["-e", "-s", "f"], b"1d\n", {}),
    (["-Z"], b"", {}),
    (["-e", "f"], b"", {"QUILINIT": "set maxbuffers=20"}),
    (["-e", "f"], b"", {"QUAVT_KEYS": winpath(os.path.join(d, "nokeys"))}),
]
put(d, "nokeys", b"")
for args, script, env in endings:
    run(args, script, env=env, cwd=d)
c.eq("no temporary files left", leftovers(d), [])
st, out, err = run(["-e", "f"], b"", env={"QUILINIT": "set maxbuffers=20"}, cwd=d)
c.eq("a cache below 32 pages", (st, err), (1, b"Insufficient memory to initialise pager.\r\n"))
st, out, err = run(["-e", "f"], b"", env={"QUILINIT": "set maxbuffers=40"}, cwd=d)
c.eq("maxbuffers 40 gives 32 pages", st, 0)

# A failing temporary write is an error of that command; the session goes
# on and the buffer written later is whole.
d = case("failing-write")
src = b"".join(b"line %06d\n" % i for i in range(20000))
put(d, "f", src)
put(d, "keys", b":e! f<CR>:w! out<CR>:q<CR>")
st, out, err = run(["-e", "-s", "f"], b"",
                   env={"QUILINIT": "set maxbuffers=40", "QUAVT_TEMPFAIL": "3",
                        "QUAVT_KEYS": winpath(os.path.join(d, "keys"))}, cwd=d)
c.eq("failing write: message", (st, err),
     (0, b"Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!\r\n"))
c.eq("failing write: buffer whole afterwards", get(d, "out"), src.replace(b"\n", b"\r\n"))
c.eq("failing write: no temporary files", leftovers(d), [])

# Filters: a COMMAND.COM gets backslashes in the temporary name; a filter
# writing 10 MB; nothing left in the temporary directory.
BIN = os.path.join(os.environ.get("ZEB_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build")), "bin")
path = winpath(BIN) + ";C:\\windows\\system32"
d = case("filters")
shutil.copy(os.path.join(BIN, "targv.exe"), os.path.join(d, "COMMAND.COM"))
put(d, "f", b"a\nb\n")
st, out, err = run(["-e", "-s", "f"], b"set shell=%s\n1!tsort\nu\n=\n" % winpath(os.path.join(d, "COMMAND.COM")).replace("\\", "\\\\").encode(),
                   env={"PATH": path, "TARGV_OUT": winpath(os.path.join(d, "argv.txt"))}, cwd=d)
argv = get(d, "argv.txt").decode("latin-1").splitlines()
command = [l for l in argv if l.startswith("argv[2] ")]
c.true("COMMAND.COM: the command is its third argument", len(command) == 1)
if command:
    target = command[0].split(" >", 1)[-1]
    c.true("COMMAND.COM: backslashes in %r" % target, "/" not in target and "\\" in target)
c.eq("COMMAND.COM: the lines back after u", (st, out), (0, b"a\r\n2 \r\n"))
big = b"".join(b"%06d %s\n" % (i, b"y" * 92) for i in range(105000))
put(d, "big", big)
st, out, err = run(["-e", "-s", "f"], b"1!tcat <big\n=\n$p\n", env={"PATH": path}, cwd=d)
c.eq("a filter writing 10 MB", (st, out), (0, b"104999 more lines in file after ! \r\n105001 \r\nb\r\n"))
st, out, err = run(["-e", "-s", "f"], b"%!nosuchcommand\nu\n=\n", env={"PATH": path}, cwd=d)
c.eq("a filter that does not exist, then u", (st, out), (0, b"a\r\n2 \r\n"))
c.eq("filters: no temporary files", leftovers(d), [])

# Reads that fail midway (here at the line limit) close what they read from:
# twenty of them, and a file can still be read.
d = case("failed-reads-close")
put(d, "f", b"x\n" * 499990)
put(d, "small", b"".join(b"s%d\n" % i for i in range(100)))
put(d, "g", b"G\n")
put(d, "keys", b":r !tcat <small<CR>" * 10 + b":r small<CR>" * 10 + b":1,100d<CR>:1r g<CR>:w! out<CR>:q!<CR>")
st, out, err = run(["-e", "-s", "f"], b"", env={"PATH": path, "QUAVT_KEYS": winpath(os.path.join(d, "keys"))},
                   cwd=d, timeout=300)
c.eq("twenty failed reads: messages", (st, err), (0, b"Not that many lines in buffer\r\n" * 20))
c.eq("twenty failed reads: a file read after them",
     get(d, "out")[:6] if os.path.exists(os.path.join(d, "out")) else None, b"x\r\nG\r\n")

# A filter failing midway (its output put into a failing temporary file)
# leaves no output file behind, in a script or at a terminal.
d = case("failed-filter")
put(d, "f", b"a\nb\n")
put(d, "big", b"".join(b"line %06d\n" % i for i in range(20000)))
put(d, "keys", b":%!tcat <big<CR>:q!<CR>")
for env in ({}, {"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}):
    env.update({"PATH": path, "QUILINIT": "set maxbuffers=40", "QUAVT_TEMPFAIL": "0"})
    st, out, err = run(["-e", "-s", "f"], b"%!tcat <big\n", env=env, cwd=d)
    c.true("failed filter: the temporary-file error (%r)" % err[-200:], b"Temporary file i/o error" in err)
    c.eq("failed filter: no temporary files", leftovers(d), [])

# Tags files that are not what they should be: refused or not found, and
# nothing run.
d = case("tags")
put(d, "a", b"A\n")
tagfiles = {
    "long": b"aaa\ta\t1\n" + b"b" * 5000 + b"\ta\t1\nzz\ta\t1\n",
    "nosep": b"aaa\ta\t1\nnoseparator\nzz\ta\t1\n",
    "unsorted": b"zz\ta\t1\naaa\ta\t1\n",
}
for name, data in tagfiles.items():
    put(d, name, data)
for name, want in (("long", (1, b"zz: No such tag in tags file\r\n")), ("nosep", (1, b"zz: No such tag in tags file\r\n")),
                   ("unsorted", (1, b"aaa: No such tag in tags file\r\n"))):
    tag = "zz" if name != "unsorted" else "aaa"
    st, out, err = run(["-e", "-s", "a"], b"set tags=%s\ntag %s\n" % (name.encode(), tag.encode()), cwd=d)
    c.eq("tags file " + name, (st, err), want)

# Cuts into a buffer give back the yank file's space its last cut took,
# unless another buffer wrote after it or a copy of it is being run: the
# file does not grow with repeated cuts, and every buffer keeps its text.
d = case("yank-reuse")
put(d, "f", b"".join(b"line %d of text\n" % i for i in range(2000)))


def yank_end(keys):
    put(d, "keys", keys.encode())
    put(d, "log", b"")
    run(["f"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys")),
                         "QUAVT_LOG": winpath(os.path.join(d, "log"))}, cwd=d)
    for l in get(d, "log").decode("latin-1").splitlines():
        if l.startswith("temporary files:"):
            return int(l.split()[-1])


one = yank_end("0xj:q!<CR>")
c.eq("2,000 x: the yank file as after one", yank_end("0xj" * 2000 + ":q!<CR>"), one)
c.true("x and yanks into a by turns: it grows", yank_end('0xj"aylj' * 100 + ":q!<CR>") > one)
put(d, "g", b"abc\ndef\nghi\n")
put(d, "keys", b'x"aylxx"apj0xpj0"byl0xx"bp"aP:w! out1<CR>:q!<CR>')
st, out, err = run(["g"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}, cwd=d)
c.eq("buffers by turns", (st, err, get(d, "out1")), (0, b"", b"b\r\nedf\r\nibg\r\n"))
put(d, "h", b"alpha beta gamma delta\ntwo\nthree\n")
put(d, "keys", b'Od a<CR>s/^/Z/<Esc>k"ayj3G:@a<CR>G"ap:w! out2<CR>:q!<CR>')
st, out, err = run(["h"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}, cwd=d)
c.eq("a buffer run that cuts into itself", (st, err, get(d, "out2")),
     (0, b"", b"d a\r\ns/^/Z/\r\nZtwo\r\nthree\r\nalpha beta gamma delta\r\n"))

# A large yank given back, with a small cache that wrote its pages out, and
# a small one written over the same place.
big = b"".join(b"row %05d %s\n" % (i, b"q" * (i % 50)) for i in range(3000))
put(d, "big", big)
put(d, "keys", b'"ayG"ay10jG"ap:w! out3<CR>1G"byy"ayG"ay2j"bPG"ap:w! out4<CR>:q!<CR>')
st, out, err = run(["big"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys")),
                                      "QUILINIT": "set maxbuffers=40"}, cwd=d)
lines = big.split(b"\n")[:-1]
crlf = lambda ls: b"".join(l + b"\r\n" for l in ls)
c.true("a large yank given back: ended (%r, %r)" % (st, err[-200:]), (st, err) == (0, b""))
c.true("a large yank given back: the small one put", get(d, "out3") == crlf(lines + lines[:11]))
c.true("a large yank given back: the others kept", get(d, "out4") == crlf(lines[:1] + lines + lines[:11] + lines[:3]))


c.done()
