#!/usr/bin/env bash
# Spawn-and-wait round trips, the suite's runtime against mingw's, under Wine.
# SHELL is left out so that both take the system interpreter (cmd.exe).
#   bench/proc/run.sh [COUNT]
set -eu
. "$(dirname "$0")/../common.sh"
n=${1:-50}
bench_build spawn_bench_zeb spawn_bench_child spawn_bench_mingw
child=$(printf 'Z:%s' "$build/bench/spawn_bench_child.exe" | tr / '\\')
run() { env -u SHELL "$top/tests/harness/winerun" "$build/bench/$1.exe" "$child" "$n"; }
zeb=$(run spawn_bench_zeb)
mingw=$(run spawn_bench_mingw)
python3 - "$zeb" "$mingw" <<'PY'
import sys
z = dict(l.split() for l in sys.argv[1].split("\n") if l.strip())
m = dict(l.split() for l in sys.argv[2].split("\n") if l.strip())
print(f"{'work':<10}{'runtime ms':>12}{'mingw ms':>12}{'ratio':>8}")
for k in ("system", "spawn"):
    a, b = float(z[k]), float(m[k])
    print(f"{k:<10}{a:>12.2f}{b:>12.2f}{a / b:>8.2f}")
PY
