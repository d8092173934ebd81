#!/usr/bin/env python3
"""Visual mode against hostile input: random keys over hostile fixtures,
maps and abbreviations that feed themselves, buffers executed that are
empty or huge. Nothing may crash or hang; the file stays as it was."""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quavt import run, Checks, case_maker, get, leftovers, put, winpath  # noqa: E402

c = Checks()
case = case_maker("visual-bad")
KEYS = int(os.environ.get("QUAVT_FUZZ_KEYS", "100000"))


def keyfile(keys):
    out = []
    for k in keys:
        if isinstance(k, str):
            out.append(k)
        elif k == ord("<"):
            out.append("<lt>")
        elif k < 256 and k not in (10, 13):
            out.append(chr(k))
        else:
            out.append("<0x%x>" % k)
    return "".join(out).encode("latin-1")


named = [0x100026, 0x100028, 0x100025, 0x100027, 0x100021, 0x100022, 0x100024, 0x100023,
         0x10002D, 0x10002E, 0x100008, 0x10000C, 0x100003, 0x100070, 0x100074, 0x140061, 128, 13, 10]
# Keys that would leave the session, write or run something stay out.
refused = set(b":!ZQ") | {26, 29}
rng = random.Random(20261219)
fixtures = {
    "long": b"".join((b"w%d " % i) * 3400 + b"\n" for i in range(3)) + b"end\n",  # 10,200 bytes
    "tabs": b"\t\ta\tb\t\n" * 50,
    "controls": bytes(range(1, 32)).replace(b"\n", b"") * 3 + b"\n" + bytes(range(128, 256)) + b"\nx\n",
}
for name, data in fixtures.items():
    d = case("random-" + name)
    put(d, "f", data)
    keys = []
    while len(keys) < KEYS:
        r = rng.random()
        if r < 0.1:
            k = rng.choice(named)
        elif r < 0.15:
            k = 0
        elif r < 0.25:
            k = rng.randrange(128, 256)
        else:
            k = rng.randrange(1, 128)
        if k in refused:
            continue
        keys.append(k)
    keys += ["<Esc>"] * 5 + [":q!<CR>"]
    put(d, "keys", keyfile(keys))
    env = {"QUAVT_KEYS": winpath(os.path.join(d, "keys")), "LINES": "10", "COLUMNS": "40"}
    if name == "tabs":
        env["QUILINIT"] = "set ts=1"
    st, out, err = run(["f"], b"", env=env, cwd=d, timeout=600)
    c.true("random keys over %s: ended (status %r, %r)" % (name, st, err[-200:]), st == 0)
    c.eq("random keys over %s: file intact" % name, get(d, "f"), data)
    c.eq("random keys over %s: no temporary files" % name, leftovers(d), [])

# Maps and abbreviations that feed themselves, long sides, buffers run.
d = case("self-feeding")
put(d, "f", b"a\nb\n")
side = "q" * 255
script = (":map " + "#" + "up #up<CR>"   # a named key to itself
          ":map! x " + side + "<CR>"      # a 255-character side
          ":map " + "+" + side[:254] + " j<CR>"
          ":ab aa aa bb<CR>:ab bb aa<CR>"  # abbreviations that expand to each other
          "oaa <Esc>"
          "<Up>"
          "@z"                           # an empty buffer
          ":q!<CR>")
put(d, "keys", script.encode())
st, out, err = run(["f"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}, cwd=d)
c.true("self-feeding maps: ended (%r, %r)" % (st, err[-300:]), st == 0)
c.eq("self-feeding maps: file intact", get(d, "f"), b"a\nb\n")

d = case("huge-buffer")
put(d, "f", b"".join(b"line %d\n" % i for i in range(5000)))
put(d, "keys", b"\"ayG@a<Esc><Esc>:q!<CR>")
st, out, err = run(["f"], b"", env={"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}, cwd=d)
c.true("a huge buffer run: ended (%r, %r)" % (st, err[-300:]), st == 0)

# Operators against the line limit: puts and joins refuse, nothing is lost,
# and u takes each step back.
def keyed(name, data, keys, env=None):
    d = case(name)
    put(d, "f", data)
    put(d, "keys", keys if isinstance(keys, bytes) else keys.encode("latin-1"))
    e = {"QUAVT_KEYS": winpath(os.path.join(d, "keys"))}
    e.update(env or {})
    st, out, err = run(["f"], b"", env=e, cwd=d, timeout=300)
    c.true("%s: ended (%r, %r)" % (name, st, err[-300:]), st == 0)
    c.eq("%s: file intact" % name, get(d, "f"), data)
    return d, err


full = b"a" * 2047 + b"\n" + b"b" * 2047 + b"\n" + b"c" * 2047 + b"\n"
d, err = keyed("full-lines",
               full, "ylp:w! out1<CR>J:w! out2<CR>0lld/c<CR>:w! out3<CR>u:w! out4<CR>:q!<CR>")
c.eq("full lines: put refused", get(d, "out1"), full.replace(b"\n", b"\r\n"))
c.eq("full lines: join refused", get(d, "out2"), full.replace(b"\n", b"\r\n"))
c.eq("full lines: delete keeps both ends",
     get(d, "out3"), b"aa\r\n" + b"c" * 2047 + b"\r\n")
c.eq("full lines: undone", get(d, "out4"), full.replace(b"\n", b"\r\n"))
c.true("full lines: messages (%r)" % err, b"Line too long" in err and b"line too long" in err)

many = b"x" + b"y" * 1500 + b"\n" + b"".join(b"x%d\n" % i for i in range(1, 1000)) + b"end\n" + b"z" * 2000 + b"\n"
d, err = keyed("paste-into-a-long-line",
               many, "ly/end<CR>G1000|p:w! out1<CR>1GP:w! out2<CR>u:w! out3<CR>:q!<CR>")
c.eq("paste: refused into the long line", get(d, "out1"), many.replace(b"\n", b"\r\n"))
c.eq("paste: 1,000 lines put before", get(d, "out2").count(b"\r\n"), many.count(b"\n") + 1000)
c.eq("paste: undone", get(d, "out3"), many.replace(b"\n", b"\r\n"))

# Counts of 99999 on the keys that take one; each step is taken back (after
# a fresh read, so that u after a key that changed nothing has nothing to do).
small = b"one two\n\tthree\nfour five six\n"
steps = ["x", "X", "dd", "D", "J", "yyp", "yyP", "~", "rq", "ix<Esc>", "ax<Esc>", "ox<Esc>",
         "Ox<Esc>", "Rxy<Esc>", ">>", "<<", "s<Esc>", "S<Esc>", "dw", "cwz<Esc>", "w", "b", "e",
         "j", "k", "l", "h", "G", "|", "fo", ";", "}", "{", ")", "(", "+", "-", "<C-f>", "<C-b>",
         "<C-d>", "<C-u>", "<C-e>", "<C-y>", "n"]
keys = ":s/o/o/<CR>"
for i, k in enumerate(steps):
    keys += ":e!<CR>1G0" + "99999" + k + "<Esc>u:w! out%d<CR>" % i
keys += ":w! out<CR>:q!<CR>"
d, err = keyed("counts-everywhere", small, keys, {"LINES": "8", "COLUMNS": "20"})
for i, k in enumerate(steps):
    c.eq("counts: 99999%s undone" % k, get(d, "out%d" % i), small.replace(b"\n", b"\r\n"))

# R over a line end, a line typed past the limit, NULs and 0xFF typed.
d, err = keyed("input-edges", b"abc\n",
               "$Rxyz<Esc>:w! out1<CR>u:w! out2<CR>o" + "a" * 3000 + "<Esc>:w! out3<CR>:e!<CR>"
               "o<0x0>\xff\x01<Esc>:w! out4<CR>u:w! out5<CR>:q!<CR>")
c.eq("R over the end", get(d, "out1"), b"abxyz\r\n")
c.eq("R undone", get(d, "out2"), b"abc\r\n")
o3 = get(d, "out3").split(b"\r\n")
c.true("3,000 characters: held to the limit (%d)" % len(o3[1]), o3[0] == b"abc" and 0 < len(o3[1]) < 2048
       and set(o3[1]) == {ord("a")})
c.true("3,000 characters: message (%r)" % err[-200:], b"Line too long" in err)
c.true("NUL and 0xFF typed: a line added (%r)" % get(d, "out4"), get(d, "out4").startswith(b"abc\r\n")
       and get(d, "out4").count(b"\r\n") == 2)
c.eq("NUL and 0xFF undone", get(d, "out5"), b"abc\r\n")

# Rows kept, moved and drawn over key after key show what a redraw of
# every row shows: random editing and scrolling keys, the screen dumped
# often, against the same keys with every row drawn each time.
d = case("kept-rows")
rng = random.Random(1219)
words = ["alpha", "beta", "\tgamma", "delta epsilon", "x" * 55, "y" * 95, "", "MARK here", "\x01ctl"]
text = b"".join((" ".join(rng.choice(words) for _ in range(rng.randrange(1, 4))) + "\n").encode()
                for _ in range(400))
put(d, "f", text)
moves = ["j", "k", "3j", "5k", "<C-e>", "<C-y>", "3<C-e>", "2<C-y>", "<C-d>", "<C-u>", "<C-f>", "<C-b>",
         "G", "1G", "H", "L", "M", "+", "-", "/MARK<CR>", "?MARK<CR>", "n", "N", "15G", "z<CR>", "z.", "z-"]
edits = ["x", "dd", "2dd", "p", "P", "yyp", "ofresh<Esc>", "Oabove<Esc>", "A tail<Esc>", "J", "u", "u",
         "cwnew<Esc>", "D", "i\t<Esc>", ":%s/e/E/g<CR>", ":.,+20s/a/AA/<CR>",
         ":set nu<CR>", ":set nonu<CR>", ":set list<CR>", ":set nolist<CR>"]
keys = []
for i in range(3000):
    keys.append(rng.choice(moves) if rng.random() < 0.7 else rng.choice(edits))
    if rng.random() < 0.3:
        keys.append("<dump>")
keys.append("<dump>:q!<CR>")
put(d, "keys", "".join(keys).encode())
dumps = []
for full in ("", "1"):
    env = {"QUAVT_KEYS": winpath(os.path.join(d, "keys")), "LINES": "12", "COLUMNS": "40"}
    if full:
        env["QUAVT_FULLDRAW"] = full
    st, out, err = run(["f"], b"", env=env, cwd=d, timeout=300)
    c.eq("kept rows: ended (full %r)" % full, st, 0)
    dumps.append(out + err)
c.true("kept rows: screens dumped", dumps[0].count(b"== ") > 500)
same = dumps[0] == dumps[1]
if not same:
    a, b = dumps[0].split(b"\n"), dumps[1].split(b"\n")
    i = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    print("first difference at dump line %d: %r against %r" % (i, a[i:i + 3], b[i:i + 3]))
c.true("kept rows: the same screens as drawing every row", same)

c.done()
