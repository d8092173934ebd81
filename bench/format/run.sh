#!/usr/bin/env bash
# printf/sprintf/sscanf/strtol throughput, the suite's runtime against mingw's,
# under Wine.   bench/format/run.sh [COUNT]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZEB_BUILD:-$top/build}
export ZEB_BUILD=$build
n=${1:-1000000}
[ -f "$build/build.ninja" ] || "$top/zeb" build
cmake --build "$build" --target format_bench_zeb format_bench_mingw >/dev/null
"$top/tests/harness/wineprefix" "$build/wineprefix"
WINEPREFIX="$build/wineprefix" wineserver -p 2>/dev/null || true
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
