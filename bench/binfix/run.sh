#!/usr/bin/env bash
# implant binding a 10 MB .res against busybox uuencode of the same bytes,
# and one pestrip run over 200 copies of a 2 MB executable against
# i686-w64-mingw32-strip --strip-debug of the same copies, side by side.
#   bench/binfix/run.sh [ROUNDS]
set -eu
. "$(dirname "$0")/../common.sh"
rounds=${1:-3}
command -v busybox >/dev/null || {
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq busybox >/dev/null
}
bb=$(command -v busybox)
bench_build implant pestrip
work=$build/bench/binfix
mkdir -p "$work"
cd "$work"
winrun() { "$top/tests/harness/winerun" "$@"; }
# Timed runs call wine directly, as a user would; the harness's winerun (used
# once first, to bring Wine up) adds its own checks to every start.
wrun() { WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$@"; }


# A .res of 10 MB: the empty first entry and ten rcdata entries of 1 MB.
python3 - <<'PY'
import os, random, struct
if not os.path.exists("big.res"):
    rnd = random.Random(11)
    out = bytearray(struct.pack("<IIHHHHIHHII", 0, 32, 0xFFFF, 0, 0xFFFF, 0, 0, 0, 0, 0, 0))
    for i in range(10):
        data = bytes(rnd.getrandbits(8) for _ in range(1 << 20))
        out += struct.pack("<IIHHHHIHHII", len(data), 32, 0xFFFF, 10, 0xFFFF, i + 1, 0, 0x30, 0x409, 0, 0) + data
    open("big.res", "wb").write(out)
PY
# A 2 MB program built with -g whose first debug section is named .debug,
# so that both tools drop the debug information.
if [ ! -f prog.exe ]; then
  python3 -c "
print('#include <stdio.h>')
print('static const unsigned char blob[1800000] = {' + ','.join(str(i % 251) for i in range(4000)) + '};')
print('int main(void) { printf(\"%d\\\\n\", blob[1234]); return 0; }')" >prog.c
  i686-w64-mingw32-gcc -g -O0 -o prog0.exe prog.c
  i686-w64-mingw32-objcopy --rename-section .debug_aranges=.debug prog0.exe prog.exe
fi
copies() { rm -rf "$1"; mkdir "$1"; for i in $(seq 200); do cp prog.exe "$1/p$i.exe"; done; }

ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
best() {
  local b=999999 t
  for _ in $(seq "$rounds"); do t=$("$@"); [ "$t" -lt "$b" ] && b=$t; done
  echo "$b"
}
implant_run() { rm -f target.txt; ms wrun "$build/bin/implant.exe" target.txt big.res; }
uuencode_run() { ms sh -c "'$bb' uuencode big.res big.res >uu.txt"; }
pestrip_run() { copies ps; cd ps; ms wrun "$build/bin/pestrip.exe" p*.exe; cd ..; }
strip_run() { copies st; cd st; ms i686-w64-mingw32-strip --strip-debug p*.exe; cd ..; }

winrun "$build/bin/implant.exe" >/dev/null 2>&1 || true   # bring Wine up
a=$(best implant_run); b=$(best uuencode_run)
c=$(best pestrip_run); d=$(best strip_run)
printf '%-34s%8s%8s%8s\n' work ours peer ratio
printf '%-34s%8d%8d%8.2f\n' "implant 10 MB .res / uuencode" "$a" "$b" "$(awk "BEGIN{print $a/$b}")"
printf '%-34s%8d%8d%8.2f\n' "pestrip 200 x 2 MB / strip" "$c" "$d" "$(awk "BEGIN{print $c/$d}")"
echo "sizes: target.txt $(stat -c %s target.txt), uu.txt $(stat -c %s uu.txt);" \
     "stripped $(stat -c %s ps/p1.exe) and $(stat -c %s st/p1.exe) of $(stat -c %s prog.exe)"
winrun ps/p1.exe
