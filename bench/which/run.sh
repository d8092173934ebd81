#!/usr/bin/env bash
# which -a for 1,000 names over a search path of 50 directories holding
# 2,000 files, the suite's which under Wine against busybox which on the
# same tree, side by side. Our search path comes through WINEPATH, so Wine's
# own two system directories follow the 50.
#   bench/which/run.sh [ROUNDS]
set -eu
. "$(dirname "$0")/../common.sh"
rounds=${1:-3}
command -v busybox >/dev/null || {
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq busybox >/dev/null
}
bench_build which
tree=$build/bench/which-tree
python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
if os.path.exists(os.path.join(root, "names")):
    sys.exit(0)
rnd = random.Random(7)
dirs = [os.path.join(root, "d%02d" % i) for i in range(50)]
for d in dirs:
    os.makedirs(d, exist_ok=True)
# 2,000 files: 1,200 distinct command names, some in several directories.
files = 0
names = ["cmd%04d" % i for i in range(1200)]
for i, n in enumerate(names):
    places = rnd.sample(dirs, 1 + (i % 7 == 0) * 5 + (i % 3 == 0))
    for d in places:
        if files == 2000:
            break
        p = os.path.join(d, n + ".exe")
        if not os.path.exists(p):
            with open(p, "wb") as f:
                f.write(b"MZ")
            os.chmod(p, 0o755)
            files += 1
while files < 2000:
    d = rnd.choice(dirs)
    p = os.path.join(d, "other%04d.txt" % files)
    open(p, "wb").close()
    files += 1
# 1,000 names to look up: 800 that exist, 200 that do not.
look = rnd.sample(names, 800) + ["none%04d" % i for i in range(200)]
rnd.shuffle(look)
with open(os.path.join(root, "names"), "w") as f:
    f.write(" ".join(look))
with open(os.path.join(root, "dirs"), "w") as f:
    f.write("\n".join(dirs))
PY
names=$(cat "$tree/names")
winpath=$(sed 's|^|Z:|' "$tree/dirs" | paste -sd';')
linpath=$(paste -sd: "$tree/dirs")
# Timed runs call wine directly, as a user would; the harness's winerun (used
# once first, to bring Wine up) adds its own checks to every start.
wrun() { WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$@"; }
ours() { WINEPATH=$winpath wrun "$build/bin/which.exe" -a $names; }
bb=$(command -v busybox)
peer() { PATH=$linpath "$bb" which -a $(printf '%s.exe ' $names); }
best() {
  local fn=$1 b=999999 t s e
  for _ in $(seq "$rounds"); do
    s=$(date +%s%N); $fn >"$build/bench/which-$fn.out" || true; e=$(date +%s%N)
    t=$(( (e - s) / 1000000 ))
    [ "$t" -lt "$b" ] && b=$t
  done
  echo "$b"
}
"$top/tests/harness/winerun" "$build/bin/which.exe" >/dev/null 2>&1 || true   # bring Wine up
a=$(best ours)
b=$(best peer)
na=$(wc -l <"$build/bench/which-ours.out")
nb=$(wc -l <"$build/bench/which-peer.out")
printf '%-24s%10s%12s%8s\n' work "which ms" "busybox ms" ratio
printf '%-24s%10d%12d%8.2f\n' "which -a, 1000 names" "$a" "$b" "$(awk "BEGIN{print $a/$b}")"
echo "matches: which $na, busybox $nb"
