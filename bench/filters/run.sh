#!/usr/bin/env bash
# qn and rplc under Wine against GNU nl and GNU sed, natively, on a generated
# text of MEGABYTES (default 100); best wall time of 5 runs each, outputs
# compared (ours in text mode, CR LF taken as LF).
#   bench/filters/run.sh [MEGABYTES]      (ZEB_BUILD: build directory)
set -eu
. "$(dirname "$0")/../common.sh"
mb=${1:-100}
bench_build qn rplc
data=$build/bench/filters
mkdir -p "$data"
input=$data/text-$mb.txt
[ -f "$input" ] || python3 "$top/bench/filters/gentext.py" "$input" $((mb * 1000000))
python3 - "$top" "$build" "$input" <<'PY'
import os, sys
top, build, infile = sys.argv[1:]
sys.path.insert(0, os.path.join(top, "bench", "filters"))
from sidebyside import compare, crlf_to_lf, header, need
need("nl", "coreutils")
need("sed", "sed")
bin = os.path.join(build, "bin")
print(f"input: {os.path.getsize(infile)} bytes")
header("ours s", "peer s")
scratch = os.path.dirname(infile)
compare("qn -ba / nl -ba", [f"{bin}/qn.exe", "-ba"], ["nl", "-ba"], infile, scratch, 5, crlf_to_lf)
for name, pat, rep in (("literal", "the", "THE"), ("class with +", "[0-9]+", "#"),
                       ("two-group swap", "([a-z]+) ([a-z]+)", r"\2 \1")):
    compare(f"rplc / sed -E: {name}", [f"{bin}/rplc.exe", pat, rep],
            ["sed", "-E", f"s/{pat}/{rep}/g"], infile, scratch, 5, crlf_to_lf)
PY
