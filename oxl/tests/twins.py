#!/usr/bin/env python3
"""Programs whose work the engine does a faster way, each run beside a twin
that gives the same results the general way; the two must give the same
output, errors and status on every input.

Records that no rule can match: a program whose rules are all bare /re/
patterns passes over the lines that hold none of their literals without
reading them one by one; its twin writes the rules as `{ if (/re/) ... }`
and reads every record. The inputs put literals at the edges of the
sixteen-byte blocks and of the 64 KB buffer, split by a newline or a ^Z
byte, at the end of a last line without a newline; CR LF lines, a NUL byte,
a line longer than a record may be, NR assigned by an action, RS changed by
one, getline and nextfile in an action, two input files (FNR starts
again).

Field counts: a changed $0 in a program that names no field is only
counted (sixteen bytes at a time), set against split()'s count of the same
text, over blanks, tabs and newlines at every alignment. Fields split at a
one-character FS a block at a time, set against the same separator as an
expression ("[,]"): empty and long fields, separators first and last.

  twins.py --bin BUILD/bin
"""
import argparse, os, random, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")

WORDS = ["alpha", "beta", "gamma", "delta", "omega", "sigma", "gam", "ma", "del", "ta", "x"]


def text_lines(rng, n, lit):
    """n lines of words, about one in twenty holding lit somewhere."""
    out = []
    for i in range(n):
        words = [rng.choice(WORDS) for _ in range(rng.randint(0, 12))]
        line = " ".join(words)
        r = rng.random()
        if r < 0.05:
            at = rng.randint(0, len(line))
            line = line[:at] + lit + line[at:]
        elif r < 0.07:
            line = lit + line
        elif r < 0.09:
            line = line + lit
        out.append(line)
    return out


def inputs(rng):
    """(name, bytes) of the inputs every program pair reads."""
    lit = "gamma delta"
    plain = "\n".join(text_lines(rng, 12000, lit)) + "\n"  # some 400 KB
    files = [("plain", plain.encode())]
    # the literal across each block position and across the buffer's end
    edge = []
    pos = 0
    for k in range(200):
        pad = "y" * ((16 - pos % 16 + k) % 16 + rng.randint(0, 2))
        line = pad + lit if k % 3 else pad + lit[:5] + "\n" + lit[5:]
        edge.append(line)
        pos += len(line) + 1
    filler = "\n".join(text_lines(rng, 1600, "q")) + "\n"
    while len(filler) < 65536 - 40:
        filler += "zz\n"
    filler = filler[:65536 - 7]
    filler = filler[:filler.rindex("\n") + 1]
    files.append(("edges", ("\n".join(edge) + "\n" + filler + "abcgamma delta\n" +
                            filler + "gamma delt").encode()))
    files.append(("ctrlz", b"one\ntwo\n" + b"k" * 40 + b"\ngam\x1ama delta\n" + b"three\n" * 50))
    crlf = "\r\n".join(text_lines(rng, 3000, lit)) + "\r\ngamma delta\r"
    files.append(("crlf", crlf.encode()))
    files.append(("zero", b"a\n" * 3000 + b"bb\x00b\n" + b"gamma delta\n"))
    files.append(("long", b"a\n" * 3000 + b"b" * 30000 + b"\ngamma delta\n"))
    # runs of blanks, tabs (q becomes a tab) and words of every length
    blanks = []
    for i in range(3000):
        line = "".join(rng.choice(["a", "bb", "q", " ", "  ", "xyz", "q q"]) for _ in range(rng.randint(0, 30)))
        blanks.append(line)
    files.append(("blanks", ("\n".join(blanks) + "\n").encode()))
    # commas: empty fields, long ones, leading and trailing separators
    commas = []
    for i in range(3000):
        line = "".join(rng.choice([",", ",,", "a", "bcd", "x" * 20, "q q"]) for _ in range(rng.randint(0, 25)))
        commas.append(line)
    files.append(("commas", ("\n".join(commas) + "\n").encode()))
    return files


PROGRAMS = [
    # (skipping form, the form that reads every record)
    ('/gamma delta/ { print NR, FNR, $0 } END { print NR, FNR }',
     '{ if (/gamma delta/) print NR, FNR, $0 } END { print NR, FNR }'),
    ('/omega sigma/ { print "o", NR } /ta/ { print "t", NR; next } /x x x/ { print "x", NR }',
     '{ if (/omega sigma/) print "o", NR; if (/ta/) { print "t", NR; next }; if (/x x x/) print "x", NR }'),
    ('/(gamma|omega) delta/ { print NR } /de.ta$/ { n++ } END { print n, NR }',
     '{ if (/(gamma|omega) delta/) print NR; if (/de.ta$/) n++ } END { print n, NR }'),
    ('/delta/ { if (NR > 2000) NR = 5; print NR, NF }',
     '{ if (/delta/) { if (NR > 2000) NR = 5; print NR, NF } }'),
    ('/gamma delta/ { RS = "a"; print NR, $0 }',
     '{ if (/gamma delta/) { RS = "a"; print NR, $0 } }'),
    ('/omega/ { getline; print NR, FNR, $0 } /xyz/ { nextfile } END { print NR, FNR }',
     '{ if (/omega/) { getline; print NR, FNR, $0 }; if (/xyz/) nextfile } END { print NR, FNR }'),
    # one-character separators a block at a time, against the same one as an
    # expression
    ('BEGIN { FS = "," } { printf "%d:", NF; for (i = 1; i <= NF; i++) printf "%s|", $i; print $3 }',
     'BEGIN { FS = "[,]" } { printf "%d:", NF; for (i = 1; i <= NF; i++) printf "%s|", $i; print $3 }'),
    # $0 changed in a program that names no field: NF is only counted
    ('{ sub(/^/, substr("    ", 1, NR % 4)); gsub(/q/, "\t"); print SYMTAB["NF"] }',
     '{ sub(/^/, substr("    ", 1, NR % 4)); gsub(/q/, "\t"); print split($0, a) }'),
]


def run(bin_dir, prog, files):
    p = subprocess.run([WINERUN, os.path.join(bin_dir, "oxl.exe"), prog] + files,
                       capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    a = ap.parse_args()
    rng = random.Random(20261219)
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        names = []
        for name, data in inputs(rng):
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            names.append(path)
        runs = [[n] for n in names] + [[names[0], names[1]]]
        for skip, every in PROGRAMS:
            for files in runs:
                got, want = run(a.bin, skip, files), run(a.bin, every, files)
                if got != want:
                    bad += 1
                    label = " ".join(os.path.basename(f) for f in files)
                    print(f"FAIL {skip!r} on {label}: status {got[0]} vs {want[0]}")
                    gl, wl = got[1].splitlines(), want[1].splitlines()
                    for i in range(max(len(gl), len(wl))):
                        g = gl[i] if i < len(gl) else None
                        w = wl[i] if i < len(wl) else None
                        if g != w:
                            print(f"  line {i + 1}: {g!r} vs {w!r}")
                            break
                    print("  stderr:", got[2][:200], want[2][:200])
    print("ok" if not bad else f"{bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
