#!/usr/bin/env bash
# printf/sprintf/sscanf/strtol throughput, the suite's runtime against mingw's,
# under Wine.   bench/format/run.sh [COUNT]
set -eu
. "$(dirname "$0")/../common.sh"
n=${1:-1000000}
bench_build format_bench_zeb format_bench_mingw
run() { (cd "$build/bench" && "$top/tests/harness/winerun" "$build/bench/$1.exe" "$n"); }
zeb=$(run format_bench_zeb)
mingw=$(run format_bench_mingw)
python3 - "$zeb" "$mingw" <<'PY'
import sys
z = [l.split() for l in sys.argv[1].splitlines() if l.strip()]
m = dict(l.split() for l in sys.argv[2].splitlines() if l.strip())
print(f"{'work':<14}{'runtime ms':>12}{'mingw ms':>12}{'ratio':>8}")
for k, v in z:
    a, b = float(v), float(m[k])
    print(f"{k:<14}{a:>12.1f}{b:>12.1f}{a / b:>8.2f}")
PY
