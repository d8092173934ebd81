#!/usr/bin/env bash
# flipln and hlfx under Wine against rev and col (util-linux), natively, on
# generated texts of MEGABYTES (default 100): plain lines for flipln, lines
# with overstrikes and reverse line feeds for hlfx (both with -x, blanks for
# tabs, so that the outputs can be compared). Best wall time of 5 runs.
#   bench/streams/run.sh [MEGABYTES]      (ZEB_BUILD: build directory)
set -eu
. "$(dirname "$0")/../common.sh"
mb=${1:-100}
bench_build flipln hlfx
data=$build/bench/streams
mkdir -p "$data"
text=$data/text-$mb.txt
over=$data/over-$mb.txt
[ -f "$text" ] || python3 "$top/bench/filters/gentext.py" "$text" $((mb * 1000000))
[ -f "$over" ] || python3 "$top/bench/streams/genover.py" "$over" $((mb * 1000000))
python3 - "$top" "$build" "$text" "$over" <<'PY'
import os, sys
top, build, text, over = sys.argv[1:]
sys.path.insert(0, os.path.join(top, "bench", "filters"))
from sidebyside import compare, crlf_to_lf, header, need
need("rev", "util-linux")
need("col", "bsdextrautils")
os.environ["LC_ALL"] = "C"
bin = os.path.join(build, "bin")
print(f"inputs: {os.path.getsize(text)} and {os.path.getsize(over)} bytes")
header("ours s", "peer s")
scratch = os.path.dirname(text)
compare("flipln / rev", [f"{bin}/flipln.exe"], ["rev"], text, scratch, 5, crlf_to_lf)
compare("hlfx -x / col -x", [f"{bin}/hlfx.exe", "-x"], ["col", "-x"], over, scratch, 5, crlf_to_lf)
PY
