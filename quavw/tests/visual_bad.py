#!/usr/bin/env python3
"""Visual mode against hostile input: random keys over hostile fixtures,
maps and abbreviations that feed themselves, buffers executed that are
empty or huge. Nothing may crash or hang; the file stays as it was."""
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quavt import run, Checks, leftovers, winpath  # noqa: E402

c = Checks()
top = os.path.join(os.getcwd(), "visual-bad")
shutil.rmtree(top, ignore_errors=True)
os.makedirs(top)
KEYS = int(os.environ.get("QUAVT_FUZZ_KEYS", "100000"))


def case(name):
    d = os.path.join(top, name)
    os.makedirs(d)
    return d


def put(d, name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def get(d, name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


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
    "long": b"".join((b"w%d " % i) * 2000 + b"\n" for i in range(3)) + b"end\n",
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

c.done()
