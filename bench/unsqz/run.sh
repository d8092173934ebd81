#!/usr/bin/env bash
# unsqz against the programs a user would pick instead: gzip -d -c on a gzip
# file, ncompress's uncompress -c (and gzip -d -c) on a .Z file, all on the
# same 100 MB of mixed text and binary, side by side in one run. Each time is
# the best of 3 wall-clock runs (Wine start-up included for unsqz); every
# output is compared with the original.
#   bench/unsqz/run.sh [MEGABYTES]      (ZEB_BUILD: build directory)
set -eu
. "$(dirname "$0")/../common.sh"
mb=${1:-100}
for p in gzip ncompress; do
  dpkg-query -W -f='${Status}' $p 2>/dev/null | grep -q 'install ok installed' || {
    sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get install -y -qq $p >/dev/null
  }
done
bench_build unsqz
data=$build/bench/unsqzdata
mkdir -p "$data"
orig=$data/mixed-$mb
[ -f "$orig" ] && [ "$(stat -c %s "$orig")" -eq $((mb * 1048576)) ] ||
  python3 "$top/bench/unsqz/gendata.py" "$orig" $((mb * 1048576))
[ -f "$orig.gz" ] && [ "$orig.gz" -nt "$orig" ] || gzip -6 -c "$orig" >"$orig.gz"
[ -f "$orig.Z" ] && [ "$orig.Z" -nt "$orig" ] || compress -b16 -c "$orig" >"$orig.Z"
cd "$data"
python3 - "$top/tests/harness/winerun" "$build/bin/unsqz.exe" "$orig" <<'PY'
import filecmp, os, subprocess, sys, time
winerun, unsqz, orig = sys.argv[1:]
out = orig + ".out"

def best(cmd):
    t = None
    for _ in range(3):
        with open(out, "wb") as f:
            s = time.perf_counter()
            r = subprocess.run(cmd, stdout=f, stderr=subprocess.PIPE)
            e = time.perf_counter() - s
        if r.returncode != 0:
            sys.exit("%s: status %d: %s" % (" ".join(cmd), r.returncode, r.stderr.decode().strip()))
        same = filecmp.cmp(out, orig, shallow=False)
        t = e if t is None else min(t, e)
    os.remove(out)
    return t, same

rows = [("gzip", orig + ".gz", ["gzip", "-d", "-c"]),
        (".Z", orig + ".Z", ["uncompress.real", "-c"]),
        (".Z", orig + ".Z", ["gzip", "-d", "-c"])]
print("%-6s %-18s %9s %9s %7s  %s" % ("input", "peer", "unsqz s", "peer s", "ratio", "outputs"))
for kind, f, peer in rows:
    zt, zs = best([winerun, unsqz, f])
    pt, ps = best(peer + [f])
    print("%-6s %-18s %9.2f %9.2f %7.2f  %s" % (kind, " ".join(peer[:2]), zt, pt, zt / pt,
          "same" if zs and ps else "DIFFER"), flush=True)
PY
