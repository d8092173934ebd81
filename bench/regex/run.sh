#!/usr/bin/env bash
# regexec over a 10 MB text, and single calls of hostile patterns: the suite's
# runtime under Wine against the host's own regex (glibc, built here with the
# host g++).
#   bench/regex/run.sh [SIZE_BYTES]
set -eu
. "$(dirname "$0")/../common.sh"
size=${1:-10485760}
bench_build regex_bench_zeb
g++ -O2 -DZEB_HOST -o "$build/bench/regex_bench_host" "$top/bench/regex/regex_bench.cpp"
text=$build/bench/regex_text.txt
[ -f "$text" ] && [ "$(stat -c %s "$text")" -ge "$size" ] || python3 "$top/bench/regex/gentext.py" "$text" "$size"
# three alternating runs of each; the best time of each pattern counts
zeb="" host=""
for round in 1 2 3; do
  zeb+=$("$top/tests/harness/winerun" "$build/bench/regex_bench_zeb.exe" "$(printf 'Z:%s' "$text" | tr / '\\')")$'\n'
  host+=$("$build/bench/regex_bench_host" "$text")$'\n'
done
python3 - "$zeb" "$host" <<'PY'
import sys
def best(out):
    r = {}
    for l in out.splitlines():
        if l.strip():
            name, ms, n = l.split()
            if name not in r or float(ms) < float(r[name][0]):
                r[name] = [ms, n]
    return r
z, h = best(sys.argv[1]), best(sys.argv[2])
print(f"{'pattern':<14}{'runtime ms':>12}{'host ms':>10}{'ratio':>8}{'matches':>10}  same")
for k in z:
    a, b = float(z[k][0]), float(h[k][0])
    ratio = f"{a / b:>8.2f}" if b > 0 else f"{'-':>8}"
    print(f"{k:<14}{a:>12.1f}{b:>10.1f}{ratio}{z[k][1]:>10}  {'yes' if z[k][1] == h[k][1] else 'NO (host ' + h[k][1] + ')'}")
PY
