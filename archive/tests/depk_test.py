"""depk on packed files made by a small packer of the tests, written from the
format: magic 1F 1E, the length, the levels, the leaf counts (the deepest
one stored 2 less), the characters level by level, then the code bits. At
each level the internal nodes come first, then the leaves; the end code is
the last leaf of the deepest level.

  depk_test.py expand     good files, cross-checked with gzip -d when present
  depk_test.py damaged    truncation at every offset, impossible trees
  depk_test.py operands   names, usage, exit counts
"""
import heapq
import os
import random
import subprocess
import sys

import archtest as T

DEPK = T.exe("depk")
os.environ.update({"NLSPATH": "/nonexistent/%N"})


def code_lengths(data):
    """Huffman code lengths of the bytes of data and of the end code (None),
    the end code on the deepest level."""
    freq = {}
    for b in data:
        freq[b] = freq.get(b, 0) + 1
    heap = [(0, 0, [None])] + [(f, 1 + i, [c]) for i, (c, f) in enumerate(sorted(freq.items()))]
    heapq.heapify(heap)
    depth = {s: 0 for _, _, syms in heap for s in syms}
    n = len(heap) + 1
    while len(heap) > 1:
        f1, _, s1 = heapq.heappop(heap)
        f2, _, s2 = heapq.heappop(heap)
        for s in s1 + s2:
            depth[s] += 1
        heapq.heappush(heap, (f1 + f2, n, s1 + s2))
        n += 1
    deepest = max(depth.values())
    assert depth[None] == deepest
    return depth


def pack(data, length=None):
    depth = code_lengths(data)
    levels = max(depth.values())
    per = {l: sorted(c for c, d in depth.items() if d == l and c is not None) for l in range(1, levels + 1)}
    per[levels].append(None)  # the end code: the last leaf of the deepest level
    codes, internal = {}, 1
    for l in range(1, levels + 1):
        internal = 2 * internal - len(per[l])
        for j, c in enumerate(per[l]):
            codes[c] = (internal + j, l)
    head = b"\x1f\x1e" + (len(data) if length is None else length).to_bytes(4, "big") + bytes([levels])
    counts = [len(per[l]) for l in range(1, levels + 1)]
    counts[-1] -= 2
    head += bytes(counts) + bytes(c for l in range(1, levels + 1) for c in per[l] if c is not None)
    bits = "".join(format(codes[c][0], "0%db" % codes[c][1]) for c in list(data) + [None])
    bits += "0" * (-len(bits) % 8)
    return head + int(bits, 2).to_bytes(len(bits) // 8, "big") if bits else head


def raw(levels, counts, chars, bits=b"", length=0):
    return b"\x1f\x1e" + length.to_bytes(4, "big") + bytes([levels]) + bytes(counts) + bytes(chars) + bits


def fib_data(levels):
    """Data whose code is `levels` deep: Fibonacci frequencies."""
    f = [1, 1]
    while len(f) < levels:
        f.append(f[-1] + f[-2])
    return b"".join(bytes([65 + i]) * n for i, n in enumerate(f))


def files(d, named):
    for name, data in named.items():
        with open(os.path.join(d, name), "wb") as fh:
            fh.write(data)


def crlf(s):
    return s.replace("\n", "\r\n").encode()


def t_expand():
    d = T.scratch("expand")
    rnd = random.Random(109)
    samples = {
        "text": b"".join(b"line %d: %s\n" % (i, b"ab" * (i % 7)) for i in range(3000)),
        "one": b"x" * 1000,
        "all256": bytes(range(256)) * 3 + bytes(rnd.getrandbits(8) for _ in range(2000)),
        "deep": fib_data(20),
        "single": b"q",
    }
    T.check_eq(pack(samples["deep"])[6], 20, "the deep sample has 20 levels")
    for name, data in samples.items():
        z = pack(data)
        files(d, {name + ".z": z})
        code, out, err = T.run(DEPK, name, cwd=d)
        T.check_eq((code, out == data, err), (0, True, b""), "depk " + name)
        if T.have("gzip"):
            r = subprocess.run(["gzip", "-dc"], input=z, capture_output=True)
            T.check(r.returncode == 0 and r.stdout == data, "gzip -d reads the tests' packed " + name)
    # Several operands go out one after the other.
    code, out, err = T.run(DEPK, "one.z", "single", cwd=d)
    T.check_eq((code, out), (0, samples["one"] + b"q"), "two operands")
    files(d, {"empty": b""})
    T.check_eq(T.run(DEPK, "empty", cwd=d), (0, b"", b""), "an empty file succeeds")


def t_damaged():
    d = T.scratch("damaged")
    data = b"abracadabra, the packed sample\n" * 3
    z = pack(data)
    # (The last byte may hold only the end code: a file cut there is whole.)
    names = []
    for cut in range(1, len(z) - 1):
        names.append("cut%03d" % cut)
        files(d, {names[-1]: z[:cut]})
    code, out, err = T.run(DEPK, *names, cwd=d, timeout=120)
    T.check_eq(code, len(names), "every cut file fails once")
    lines = err.decode().replace("\r\n", "\n").splitlines()
    levels = z[6]
    treeend = 7 + levels + 1 + sum(z[7:7 + levels])
    for cut, line in zip(range(1, len(z) - 1), lines):
        want = ("not a packed file" if cut < 7 else "decoding tree truncated" if cut < treeend
                else "data truncated")
        T.check_eq(line, "depk: cut%03d: %s" % (cut, want), "cut at %d" % cut)
    bad = {
        "lzw": b"\x1f\x9d\x90abc",
        "levels0": raw(0, [], b"a"),
        "levels32": raw(32, [0] * 31 + [1], b"ab"),
        "over256": raw(9, [2, 4, 8, 16, 32, 64, 128, 5, 0], bytes(range(256)) + b"\0"),
        "toomany": raw(2, [3, 0], b"abcd"),
        "toomanydeep": raw(2, [1, 1], b"abc"),
    }
    files(d, bad)
    code, out, err = T.run(DEPK, *sorted(bad), cwd=d)
    T.check_eq((code, out), (len(bad), b""), "impossible trees all fail")
    T.check_eq(err, crlf("".join("depk: %s: not a packed file\n" % n for n in sorted(bad))), "and say so")
    # An incomplete tree: codes of its empty places run past the deepest level.
    # Level 1 no leaf, level 2 one ('a', code 11), level 3 the end (codes 100,
    # 101 are leaves 'b' and the end; 0xx lead nowhere).
    files(d, {"past": raw(3, [0, 1, 0], b"ab", bytes([0b11000000]), length=2)})
    code, out, err = T.run(DEPK, "past", cwd=d)
    T.check_eq((code, out, err), (1, b"a", crlf("depk: past: data truncated\n")), "a code past the deepest level")
    # A stored length that does not match the data.
    files(d, {"long": pack(b"hello", length=6)})
    code, out, err = T.run(DEPK, "long", cwd=d)
    T.check_eq((code, out, err), (1, b"hello", crlf("depk: long: data truncated\n")), "length mismatch")
    # A write failure on the last bytes is a tempfile error.
    with open("/dev/full", "wb") as full:
        files(d, {"w.z": pack(b"some data\n")})
        r = subprocess.run([T.WINERUN, DEPK, "w"], cwd=d, stdout=full, stderr=subprocess.PIPE)
    T.check_eq((r.returncode, r.stderr), (1, crlf("depk: w.z: tempfile error\n")), "writing fails")


def t_operands():
    d = T.scratch("operands")
    files(d, {"x.z": pack(b"from x.z\n"), "y": pack(b"from y\n"), "bad": b"plain"})
    T.check_eq(T.run(DEPK, "x", cwd=d)[:2], (0, b"from x.z\n"), "x finds x.z")
    T.check_eq(T.run(DEPK, "y", cwd=d)[:2], (0, b"from y\n"), "y without y.z")
    T.check_eq(T.run(DEPK, "--", "x", cwd=d)[:2], (0, b"from x.z\n"), "a leading --")
    usage = crlf("Usage: depk file ...\n")
    T.check_eq(T.run(DEPK, cwd=d), (1, b"", usage), "no operand")
    T.check_eq(T.run(DEPK, "--", cwd=d), (1, b"", usage), "only --")
    code, out, err = T.run(DEPK, "x", "bad", "missing", cwd=d)
    T.check_eq((code, out, err), (2, b"from x.z\n", crlf('depk: bad: not a packed file\n'
                                                           'depk: file "missing": File not found.\n')),
               "two of three fail: status 2")
    for n, want in ((255, 255), (256, 255)):
        code, out, err = T.run(DEPK, *["m%d" % i for i in range(n)], cwd=d)
        T.check_eq(code, want, "%d failures: status %d" % (n, want))


if __name__ == "__main__":
    sys.exit(T.main({"expand": t_expand, "damaged": t_damaged, "operands": t_operands}))
