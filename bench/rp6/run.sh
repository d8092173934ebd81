#!/usr/bin/env bash
# rp6 under Wine against GNU m4 in traditional mode (m4 -G), natively, on a
# generated macro-heavy input; best wall time of 3 runs each, output to a
# file, the two outputs compared.
#   bench/rp6/run.sh [ROWS]      (default 100000; ZEB_BUILD: build directory)
set -eu
. "$(dirname "$0")/../common.sh"
rows=${1:-100000}
bench_build rp6
data=$build/bench/rp6
mkdir -p "$data"
input=$data/input-$rows.m4
[ -f "$input" ] || python3 "$top/bench/rp6/gen.py" "$rows" > "$input"
python3 - "$top" "$build" "$input" <<'PY'
import os, sys
top, build, infile = sys.argv[1:]
sys.path.insert(0, os.path.join(top, "bench", "filters"))
from sidebyside import compare, header, need
need("m4", "m4")
env = dict(os.environ)
env.pop("SHELL", None)
print(f"input: {os.path.getsize(infile)} bytes")
header("rp6 s", "m4 s")
compare("macro-heavy input", [os.path.join(build, "bin", "rp6.exe")], ["m4", "-G"], infile,
        os.path.dirname(infile), env=env)
PY
