#!/usr/bin/env python3
"""oxl against mawk and gawk, side by side in one run.

  bench/oxl/run.py [--mb N] [--only NAME,...]

Workloads: parse-only time of a generated program of about 2 MB; over a
generated input of N MB (default 100, fixed seed, made here and kept in the
build directory): field splitting, associative arrays, printf and sprintf,
regular-expression matching. Bound programs (oxlc) run beside oxl when oxlc
and the stand-in are built. Each command runs three times; the best wall
time counts. mawk and gawk come from Debian's packages (installed here when
missing)."""
import argparse, os, random, shutil, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("ZEB_BUILD", os.path.join(TOP, "build"))
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")
BIN = os.path.join(BUILD, "bin")
WORK = os.path.join(BUILD, "bench", "oxl")


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def ensure_peers():
    missing = [p for p in ("mawk", "gawk") if not shutil.which(p)]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True,
                       stdout=subprocess.DEVNULL)


def gen_program(path):
    rnd = random.Random(14)
    parts = []
    size = 0
    i = 0
    while size < 2_000_000:
        if i % 2 == 0:
            body = (f"function f{i}(a, b, c,   t, k) {{\n"
                    f"  t = a * {rnd.randint(1, 99)} + b - c / 3\n"
                    f"  for (k in arr{i}) if (arr{i}[k] ~ /x{i}[0-9]+/) t += length(k)\n"
                    f"  while (t > 100) {{ t = t / 2; s = s \"v\" t }}\n"
                    f"  return t \"\" substr(\"abcdef\", 2, 3)\n}}\n")
        else:
            body = (f"$1 == \"k{i}\" && NR > {i % 50} {{\n"
                    f"  n{i}++; sum += $2 * {rnd.randint(1, 9)}\n"
                    f"  if ($3 ~ /^y{i}/) print $0, n{i} > \"/dev/null\"\n"
                    f"  else {{ x = sprintf(\"%d-%s\", $2, $4); cnt[x]++ }}\n}}\n")
        parts.append(body)
        size += len(body)
        i += 1
    parts.append("BEGIN { exit }\n")
    with open(path, "w") as fh:
        fh.write("".join(parts))


def gen_input(path, mb):
    rnd = random.Random(15)
    words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
             "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "sigma", "tau"]
    target = mb * 1024 * 1024
    with open(path, "w") as fh:
        size = 0
        lines = []
        while size < target:
            key = f"k{rnd.randint(0, 4999)}"
            line = (f"{key},{rnd.randint(0, 99999)},{rnd.random() * 1000:.3f},"
                    f"{rnd.choice(words)} {rnd.choice(words)} {rnd.choice(words)},"
                    f"{rnd.randint(1, 365)}\n")
            lines.append(line)
            size += len(line)
            if len(lines) >= 10000:
                fh.write("".join(lines))
                lines = []
        fh.write("".join(lines))


def timed(cmd, stdin=None):
    best = None
    out = b""
    for _ in range(3):
        t0 = time.perf_counter()
        r = subprocess.run(cmd, stdin=stdin and open(stdin, "rb"), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        dt = time.perf_counter() - t0
        out = r.stdout
        if r.returncode != 0:
            sys.stderr.write(f"{cmd[:3]}... status {r.returncode}: {r.stderr[-300:]!r}\n")
        best = dt if best is None or dt < best else best
    return best, out


WORKLOADS = [
    ("fields-nf", "{ n += NF } END { print n }", []),
    ("fields-fs", "{ s += $3 } END { printf \"%.3f\\n\", s }", ["-F,"]),
    ("arrays", "{ c[$1]++ } END { for (k in c) n++; print n }", ["-F,"]),
    ("printf", "{ printf \"%-10s %8.2f %5d\\n\", $1, $3, $2 }", ["-F,"]),
    ("sprintf", "{ x = sprintf(\"%s:%d\", $1, $2); n += length(x) } END { print n }", ["-F,"]),
    ("regex-pattern", "/gamma delta/ { c++ } END { print c }", []),
    ("regex-match", "$4 ~ /^(alpha|beta) .*a$/ { c++ } END { print c }", ["-F,"]),
    ("gsub", "{ n += gsub(/a/, \"A\") } END { print n }", []),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mb", type=int, default=100)
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    only = set(a.only.split(",")) if a.only else None
    ensure_peers()
    subprocess.run([os.path.join(TOP, "zeb"), "build"], check=True)
    os.makedirs(WORK, exist_ok=True)
    oxl = os.path.join(BIN, "oxl.exe")
    oxlc = os.path.join(BIN, "oxlc.exe")
    proto = os.path.join(BUILD, "root", "etc", "oxlrun.nt")
    bound = os.path.exists(oxlc) and os.path.exists(proto)
    rows = []
    # parse only
    prog = os.path.join(WORK, "parse.x")
    if not os.path.exists(prog):
        gen_program(prog)
    if not only or "parse" in only:
        t_o, _ = timed([WINERUN, oxl, "-f", winpath(prog)])
        t_m, _ = timed(["mawk", "-f", prog])
        t_g, _ = timed(["gawk", "-f", prog])
        row = ["parse (2 MB program)", t_o, t_m, t_g, None]
        if bound:
            t_c, _ = timed([WINERUN, oxlc, "-o", winpath(os.path.join(WORK, "parse.exe")),
                            "-f", winpath(prog)])
            row[4] = t_c
        rows.append(row)
    data = os.path.join(WORK, f"input-{a.mb}mb.txt")
    if not os.path.exists(data):
        gen_input(data, a.mb)
    for name, text, opts in WORKLOADS:
        if only and name not in only:
            continue
        t_o, out_o = timed([WINERUN, oxl] + opts + [text, winpath(data)])
        t_m, out_m = timed(["mawk"] + opts + [text, data])
        t_g, _ = timed(["gawk"] + opts + [text, data])
        same = out_o.replace(b"\r\n", b"\n") == out_m
        t_b = None
        if bound:
            exe = os.path.join(WORK, name + ".exe")
            subprocess.run([WINERUN, oxlc, "-o", winpath(exe)] + opts + [text], check=True)
            t_b, out_b = timed([WINERUN, exe, winpath(data)])
            same = same and out_b == out_o
        rows.append([name + ("" if same else " (outputs differ)"), t_o, t_m, t_g, t_b])
    if bound and (not only or "startup" in only):
        exe = os.path.join(WORK, "empty.exe")
        subprocess.run([WINERUN, oxlc, "-o", winpath(exe), "BEGIN { }"], check=True)
        t_o, _ = timed([WINERUN, oxl, "BEGIN { }"])
        t_b, _ = timed([WINERUN, exe])
        rows.append(["start-up BEGIN { }", t_o, None, None, t_b])
    print(f"| work | oxl s | mawk s | gawk s | oxl/mawk | oxl/gawk | bound s | bound/oxl |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, o, m, g, b in rows:
        f = lambda v: "-" if v is None else f"{v:.3f}"
        r = lambda x, y: "-" if x is None or y is None else f"{x / y:.2f}"
        print(f"| {name} | {f(o)} | {f(m)} | {f(g)} | {r(o, m)} | {r(o, g)} | {f(b)} | {r(b, o)} |")


if __name__ == "__main__":
    main()
