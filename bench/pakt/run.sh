#!/usr/bin/env bash
# pakt against GNU cpio on one tree of 10,000 files in 100 directories (0-16
# KB, text and binary, made on the Linux side), names from find, side by side
# in one run; the best of 3 whole-process times of each (Wine's start-up
# included for pakt). Copy-out in both formats with 5120-byte blocks, listing,
# extraction into an empty directory and pass; each lists or extracts the
# other's archive as a check, extracted and passed trees are compared with
# diff -r. A runtime-linked baseline does only what every file costs: stat,
# open, read and close (copy-out), create, write and close (copy-in).
#   bench/pakt/run.sh [FILES]      (ZEB_BUILD: build directory)
set -eu
. "$(dirname "$0")/../common.sh"
n=${1:-10000}
dpkg-query -W -f='${Status}' cpio 2>/dev/null | grep -q 'install ok installed' || {
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq cpio >/dev/null
}
bench_build pakt filewalk
data=$build/bench/paktdata
tree=$data/tree-$n
if [ ! -d "$tree" ]; then
  rm -rf "$data"
  mkdir -p "$data"
  python3 "$top/bench/pakt/gentree.py" "$tree" "$n"
fi
cd "$tree"
find . -mindepth 1 | sed 's|^\./||' | sort >"$data/names"
python3 - "$top/tests/harness/winerun" "$build/bin/pakt.exe" "$build/bench/filewalk.exe" "$data" <<'PY'
import os, shutil, subprocess, sys, time
winerun, pakt, walk, data = sys.argv[1:]
names = open(os.path.join(data, "names"), "rb").read()
env = dict(os.environ, VX_NTSECURITYINFO_OFF="1", NLSPATH="/nonexistent/%N", TZ="UTC0")

def best(cmd, stdin=b"", out=None, cwd=".", before=None):
    t = None
    for _ in range(3):
        if before:
            before()
        s = time.perf_counter()
        r = subprocess.run(cmd, input=stdin, stdout=open(out, "wb") if out else subprocess.PIPE,
                           stderr=subprocess.PIPE, cwd=cwd, env=env)
        e = time.perf_counter() - s
        if r.returncode != 0:
            sys.exit("%s: status %d: %s" % (" ".join(cmd), r.returncode, r.stderr.decode()[-300:]))
        t = e if t is None else min(t, e)
    return t, r

def fresh(d):
    def f():
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    return f

def same_tree(a, b):
    return subprocess.run(["diff", "-r", a, b], capture_output=True).returncode == 0

P, C = os.path.join(data, "p.arc"), os.path.join(data, "c.arc")
rows = []
pt, _ = best([winerun, pakt, "-oB"], names, P)
ct, _ = best(["cpio", "-o", "-B", "--quiet"], names, C)
ok = subprocess.run(["cpio", "-it", "-B", "--quiet"], stdin=open(P, "rb"), capture_output=True).stdout.count(b"\n") == names.count(b"\n")
rows.append(("-oB / cpio -o -B", pt, ct, ok))
P2, C2 = os.path.join(data, "p2.arc"), os.path.join(data, "c2.arc")
pt, _ = best([winerun, pakt, "-ocB"], names, P2)
ct, _ = best(["cpio", "-o", "-H", "odc", "-B", "--quiet"], names, C2)
ok = subprocess.run(["cpio", "-it", "-B", "--quiet"], stdin=open(P2, "rb"), capture_output=True).stdout.count(b"\n") == names.count(b"\n")
rows.append(("-ocB / cpio -o -H odc -B", pt, ct, ok))
pt, pr = best([winerun, pakt, "-itB"], open(C, "rb").read())
ct, cr = best(["cpio", "-it", "-B", "--quiet"], open(P, "rb").read())
rows.append(("-itB / cpio -it -B", pt, ct, pr.stdout.count(b"\n") == cr.stdout.count(b"\n") == names.count(b"\n")))
tree = os.getcwd()
xp, xc = os.path.join(data, "xp"), os.path.join(data, "xc")
pt, _ = best([winerun, pakt, "-idB"], open(C, "rb").read(), cwd=xp, before=fresh(xp))
ct, _ = best(["cpio", "-id", "-B", "--quiet"], open(P, "rb").read(), cwd=xc, before=fresh(xc))
rows.append(("-idB / cpio -id -B", pt, ct, same_tree(tree, xp) and same_tree(tree, xc)))
yp, yc = os.path.join(data, "yp"), os.path.join(data, "yc")
pt, _ = best([winerun, pakt, "-pd", yp], names, before=fresh(yp))
ct, _ = best(["cpio", "-pd", "--quiet", yc], names, before=fresh(yc))
rows.append(("-pd / cpio -pd", pt, ct, same_tree(tree, yp) and same_tree(tree, yc)))
wt, _ = best([winerun, walk], names)
zw = os.path.join(data, "zw")
wt2, _ = best([winerun, walk, "write", zw], names, before=fresh(zw))
# The baseline that each work's per-file cost is held against.
base = {"-oB": wt, "-ocB": wt, "-itB": None, "-idB": wt2, "-pd": wt + wt2}
print("%-26s %8s %8s %7s %10s %9s  %s" % ("work", "pakt s", "cpio s", "ratio", "baseline s", "/baseline", "check"))
for name, a, b, ok in rows:
    bl = base[name.split()[0]]
    print("%-26s %8.2f %8.2f %7.2f %10s %9s  %s" % (name, a, b, a / b, "%.2f" % bl if bl else "-",
          "%.2f" % (a / bl) if bl else "-", "same" if ok else "DIFFER"))
print("baseline (runtime, under Wine): stat+open+read+close of every file %.2f s;"
      " create+write+close %.2f s; pass against their sum" % (wt, wt2))
for d in (xp, xc, yp, yc, zw):
    shutil.rmtree(d, ignore_errors=True)
PY
