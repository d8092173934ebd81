#!/usr/bin/env bash
# Math throughput and largest error: the suite's runtime under Wine against
# the host's libm (built here with the host g++).
#   bench/math/run.sh
set -eu
. "$(dirname "$0")/../common.sh"
bench_build math_bench_zeb
g++ -O2 -fno-builtin -DZEB_HOST -o "$build/bench/math_bench_host" "$top/bench/math/math_bench.cpp" -lm
zout=$build/bench/math_zeb.bin
hout=$build/bench/math_host.bin
# three alternating runs of each; the best time of each case counts
zeb="" host=""
for round in 1 2 3; do
  zeb+=$("$top/tests/harness/winerun" "$build/bench/math_bench_zeb.exe" "$(printf 'Z:%s' "$zout" | tr / '\\')")$'\n'
  host+=$("$build/bench/math_bench_host" "$hout")$'\n'
done
python3 - "$zeb" "$host" "$zout" "$hout" <<'PY'
import math, struct, sys
N = 100000
def best(out):
    names, t = [], {}
    for l in out.splitlines():
        if l.strip():
            name, ms = l.split()
            if name not in t:
                names.append(name)
            t[name] = min(t.get(name, 1e30), float(ms))
    return names, [t[n] for n in names]
names, zt = best(sys.argv[1])
_, ht = best(sys.argv[2])
z = open(sys.argv[3], "rb").read()
h = open(sys.argv[4], "rb").read()
def block(data, case, part):
    off = (case * 3 + part) * N * 8
    return struct.unpack(f"<{N}d", data[off:off + N * 8])
def ordered(x):
    i = struct.unpack("<q", struct.pack("<d", x))[0]
    return i if i >= 0 else -(i & 0x7fffffffffffffff)
print(f"{'case':<27}{'runtime ms':>11}{'host ms':>9}{'ratio':>7}{'max ulps':>10}{'max abs err':>12}{'max rel err':>12}  at (ulps)")
for c, name in enumerate(names):
    za, zb, zr = (block(z, c, p) for p in range(3))
    ha, hb, hr = (block(h, c, p) for p in range(3))
    assert za == ha and zb == hb, name + ": the two builds drew different arguments"
    worst, wabs, wrel, at = 0, 0.0, 0.0, ""
    for i in range(N):
        a, b = zr[i], hr[i]
        if a == b or (math.isnan(a) and math.isnan(b)):
            continue
        u = abs(ordered(a) - ordered(b))
        if u > worst:
            worst, at = u, f"{za[i]!r}" + (f", {zb[i]!r}" if zb[i] else "")
        if math.isfinite(a) and math.isfinite(b):
            wabs = max(wabs, abs(a - b))
            if b:
                wrel = max(wrel, abs(a - b) / abs(b))
    if name == "strtod":
        at = ""
    print(f"{name:<27}{zt[c]:>11.2f}{ht[c]:>9.2f}{zt[c] / ht[c]:>7.2f}{worst:>10}{wabs:>12.3g}{wrel:>12.3g}  {at}")
PY
