#!/usr/bin/env python3
"""oxl against mawk and gawk, side by side in one run.

  bench/oxl/run.py [--mb N] [--only NAME,...] [--runs N]

Workloads: parse-only time of generated programs of about 1 and 2 MB; over
a generated input of N MB (default 100, fixed seed, made here and kept in the
build directory): field splitting, associative arrays, printf and sprintf,
regular-expression matching. Bound programs (oxlc with the run-time
prototype build/root/etc/oxlrun.nt) run beside oxl, and oxlc's time to bind
the programs is set against oxl's parse time. Each command runs three times
(--runs N: N times, for a machine under changing load); the best wall time
counts. mawk and gawk come from Debian's packages
(installed here when missing)."""
import argparse, os, random, resource, shutil, subprocess, sys, time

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


def function_text(i, rnd):
    return (f"function f{i}(a, b, c,   t, k) {{\n"
            f"  t = a * {rnd.randint(1, 99)} + b - c / 3\n"
            f"  for (k in arr{i}) if (arr{i}[k] ~ /x{i}[0-9]+/) t += length(k)\n"
            f"  while (t > 100) {{ t = t / 2; s = s \"v\" t }}\n"
            f"  return t \"\" substr(\"abcdef\", 2, 3)\n}}\n")


def write_program(path, target, seed, piece):
    """Pieces piece(i, rnd) up to about target bytes, then BEGIN { exit }."""
    rnd = random.Random(seed)
    parts, size, i = [], 0, 0
    while size < target:
        body = piece(i, rnd)
        parts.append(body)
        size += len(body)
        i += 1
    parts.append("BEGIN { exit }\n")
    with open(path, "w") as fh:
        fh.write("".join(parts))


def gen_program(path, target):
    """Functions and pattern-action items in turn."""
    def piece(i, rnd):
        if i % 2 == 0:
            return function_text(i, rnd)
        return (f"$1 == \"k{i}\" && NR > {i % 50} {{\n"
                f"  n{i}++; sum += $2 * {rnd.randint(1, 9)}\n"
                f"  if ($3 ~ /^y{i}/) print $0, n{i} > \"/dev/null\"\n"
                f"  else {{ x = sprintf(\"%d-%s\", $2, $4); cnt[x]++ }}\n}}\n")
    write_program(path, target, 14, piece)


def gen_bind_program(path, target):
    """Functions like gen_program's, each called from one item: the main
    tree stays within the bound-program format's 65535 nodes."""
    write_program(path, target, 16,
                  lambda i, rnd: function_text(i, rnd) + f"$1 == \"k{i}\" {{ x = f{i}($2, $3, $4) }}\n")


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


NOTRUN = "-"


cpu_of = {}  # command -> best CPU seconds (user + system) of its runs


def children_cpu():
    u = resource.getrusage(resource.RUSAGE_CHILDREN)
    return u.ru_utime + u.ru_stime


RUNS = 3


def timed(cmd, stdin=None):
    """Best of RUNS wall times and the output; None for the time when the
    command fails (its report goes to standard error). The best CPU time
    (the command and its children: under Wine the program itself and the
    runner's shell) goes to cpu_of, a figure less disturbed by other load
    on the machine."""
    best = None
    out = b""
    for _ in range(RUNS):
        c0 = children_cpu()
        t0 = time.perf_counter()
        r = subprocess.run(cmd, stdin=stdin and open(stdin, "rb"), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        dt = time.perf_counter() - t0
        cpu = children_cpu() - c0
        out = r.stdout
        if r.returncode != 0:
            sys.stderr.write(f"{os.path.basename(cmd[1] if cmd[0] == WINERUN else cmd[0])}: "
                             f"status {r.returncode}: {r.stderr[-300:]!r}\n")
            return None, out
        best = dt if best is None or dt < best else best
        key = tuple(cmd)
        cpu_of[key] = min(cpu, cpu_of.get(key, cpu))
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
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    global RUNS
    RUNS = max(1, a.runs)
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
    progs = []
    for name, gen in (("parse1", lambda p: gen_program(p, 1_000_000)),
                      ("parse2", lambda p: gen_program(p, 2_000_000)),
                      ("bind1", lambda p: gen_bind_program(p, 1_000_000))):
        prog = os.path.join(WORK, name + ".x")
        if not os.path.exists(prog):
            gen(prog)
        progs.append((name, prog))
    for name, prog in progs:
        if only and "parse" not in only:
            continue
        label = {"parse1": "parse (1 MB program)", "parse2": "parse (2 MB program)",
                 "bind1": "parse, bind (1 MB, functions called)"}[name]
        t_o, _ = timed([WINERUN, oxl, "-f", winpath(prog)])
        t_m, _ = timed(["mawk", "-f", prog])
        t_g, _ = timed(["gawk", "-f", prog])
        t_c = NOTRUN
        if bound and name == "bind1":
            t_c, _ = timed([WINERUN, oxlc, "-P", winpath(proto), "-o",
                            winpath(os.path.join(WORK, name + ".exe")), "-f", winpath(prog)])
        rows.append([label, t_o, t_m, t_g, t_c, None])
    data = os.path.join(WORK, f"input-{a.mb}mb.txt")
    if not os.path.exists(data):
        gen_input(data, a.mb)
    for name, text, opts in WORKLOADS:
        if only and name not in only:
            continue
        c_o = [WINERUN, oxl] + opts + [text, winpath(data)]
        c_m = ["mawk"] + opts + [text, data]
        t_o, out_o = timed(c_o)
        t_m, out_m = timed(c_m)
        t_g, _ = timed(["gawk"] + opts + [text, data])
        same = out_o.replace(b"\r\n", b"\n") == out_m
        t_b = NOTRUN
        if bound:
            exe = os.path.join(WORK, name + ".exe")
            subprocess.run([WINERUN, oxlc, "-P", winpath(proto), "-o", winpath(exe)] + opts + [text],
                           check=True)
            t_b, out_b = timed([WINERUN, exe, winpath(data)])
            same = same and out_b == out_o
        cpu_ratio = cpu_of.get(tuple(c_o), 0) / max(cpu_of.get(tuple(c_m), 1e-9), 1e-9)
        rows.append([name + ("" if same else " (outputs differ)"), t_o, t_m, t_g, t_b, cpu_ratio])
    if bound and (not only or "startup" in only):
        exe = os.path.join(WORK, "empty.exe")
        subprocess.run([WINERUN, oxlc, "-P", winpath(proto), "-o", winpath(exe), "BEGIN { }"],
                       check=True)
        t_o, _ = timed([WINERUN, oxl, "BEGIN { }"])
        t_b, _ = timed([WINERUN, exe])
        rows.append(["start-up BEGIN { }", t_o, NOTRUN, NOTRUN, t_b, None])
    # for the parse rows the bound column is oxlc's time to bind the program;
    # cpu: oxl's CPU time over mawk's, both best of RUNS
    print(f"| work | oxl s | mawk s | gawk s | oxl/mawk | oxl/gawk | bound (oxlc) s | bound/oxl | oxl/mawk cpu |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, o, m, g, b, c in rows:
        f = lambda v: v if v == NOTRUN else "failed" if v is None else f"{v:.3f}"
        r = lambda x, y: "-" if not isinstance(x, float) or not isinstance(y, float) else f"{x / y:.2f}"
        cr = "-" if not c else f"{c:.2f}"
        print(f"| {name} | {f(o)} | {f(m)} | {f(g)} | {r(o, m)} | {r(o, g)} | {f(b)} | {r(b, o)} | {cr} |")


if __name__ == "__main__":
    main()
