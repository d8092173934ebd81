#!/usr/bin/env bash
# Streams and heap: getc/putc and fgets/fputs over 100 MB in text and binary
# mode, and a malloc/free churn; the suite's runtime against mingw's C runtime
# (msvcrt), both under the same Wine. Each run is timed by the wall clock
# (process start to end, Wine start-up included) and by the program itself
# (the work alone); the best of 5 of each is shown, the two programs taking
# turns so that a change of load on the machine reaches both.
#   bench/io/run.sh [MEGABYTES [CHURN_ROUNDS]]      (ZEB_BUILD: build directory)
set -eu
. "$(dirname "$0")/../common.sh"
mb=${1:-100}
rounds=${2:-1000000}
bench_build io_bench_zeb io_bench_mingw
data=$build/bench/iodata
mkdir -p "$data"
size=$((mb * 1048576))
input=$data/lines-$mb.txt
[ -f "$input" ] && [ "$(stat -c %s "$input")" -eq "$size" ] ||
  python3 "$top/bench/io/genlines.py" "$input" "$size"
cd "$data"
python3 - "$top/tests/harness/winerun" "$build/bench" "$(basename "$input")" "$size" "$rounds" <<'PY'
import os, subprocess, sys, time
winerun, bindir, infile, size, rounds = sys.argv[1:]
works = [
    ("none", []),
    ("getc_text", [infile]), ("getc_bin", [infile]),
    ("fgets_text", [infile]), ("fgets_bin", [infile]),
    ("putc_text", ["out.txt", size]), ("putc_bin", ["out.txt", size]),
    ("fputs_text", ["out.txt", size]), ("fputs_bin", ["out.txt", size]),
    ("malloc", [rounds]), ("malloc_small", [rounds]),
    ("free_many", ["200000"]), ("realloc_grow", ["1048576"]),
]

def once(prog, work, args):
    t = time.perf_counter()
    out = subprocess.run([winerun, f"{bindir}/io_bench_{prog}.exe", work] + args,
                         capture_output=True, text=True)
    wall = time.perf_counter() - t
    if out.returncode != 0 or not out.stdout.split():
        sys.exit(f"io_bench_{prog} {work}: status {out.returncode}: {out.stderr.strip()}")
    name, ms, check = out.stdout.split()[:3]
    if work != "none":
        size = os.path.getsize("out.txt") if os.path.exists("out.txt") else 0
        check += f":{size}"
        if os.path.exists("out.txt"):
            os.remove("out.txt")
    return wall, float(ms) / 1000, check

print(f"{'work':<13}{'runtime s':>10}{'mingw s':>10}{'ratio':>7}"
      f"{'runtime work s':>16}{'mingw work s':>14}{'ratio':>7}  same result")
for work, args in works:
    best = {}
    for _ in range(5):
        for prog in ("zeb", "mingw"):
            wall, inside, check = once(prog, work, args)
            w0, i0, _ = best.get(prog, (wall, inside, check))
            best[prog] = (min(w0, wall), min(i0, inside), check)
    zw, zi, zc = best["zeb"]
    mw, mi, mc = best["mingw"]
    ri = f"{zi / mi:>7.2f}" if mi > 0 else f"{'-':>7}"
    print(f"{work:<13}{zw:>10.2f}{mw:>10.2f}{zw / mw:>7.2f}{zi:>16.3f}{mi:>14.3f}{ri}"
          f"  {'yes' if zc == mc else 'NO: ' + zc + ' / ' + mc}", flush=True)
PY
