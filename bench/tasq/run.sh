#!/usr/bin/env bash
# tasq -z -e -f over a 50,000-record tasqdata against mawk printing the same
# columns from the same file; then, for reference, tasq -e over the
# performance data with 200 helper processes running against busybox ps
# listing the Linux processes. Side by side in one run.
#   bench/tasq/run.sh [ROUNDS]
set -eu
. "$(dirname "$0")/../common.sh"
rounds=${1:-3}
need=()
command -v mawk >/dev/null || need+=(mawk)
command -v busybox >/dev/null || need+=(busybox)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
bench_build tasq tqhelper zebperf
work=$build/bench/tasq
mkdir -p "$work/etc"
cd "$work"
printf 'root;x;100;50;Root;/;/zsx\nann;x;200;60;Ann;/;/zsx\n' >etc/passwd
printf 'staff;;50;root\nwheel;;60;ann\n' >etc/group
python3 - <<'PY'
import os, random
if not os.path.exists("tasqdata"):
    rnd = random.Random(5)
    with open("tasqdata", "w") as f:
        f.write("#!tasqdata\n")
        for i in range(50000):
            uid = rnd.choice((100, 200, 300))
            f.write(f"{uid}:{uid}:50:50:{i + 100}:{rnd.randrange(1, 100)}:{i}:{i}:0:0:0:{rnd.randrange(1 << 24)}:"
                    f"{rnd.randrange(1 << 30)}:{rnd.randrange(100000)}:{rnd.randrange(1000)}:{rnd.randrange(100)}:0:8:0:1:R:0:w:"
                    f"tty{rnd.randrange(10):02d}:cmd{i % 97}:cmd{i % 97} -x{i} --flag file{i}.txt\n")
PY
winrun() { "$top/tests/harness/winerun" "$@"; }
# Timed runs call wine directly, as a user would; the harness's winerun (used
# once first, to bring Wine up) adds its own checks to every start.
wrun() { WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$@"; }

ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
best() {
  local b=999999 t
  for _ in $(seq "$rounds"); do t=$("$@"); [ "$t" -lt "$b" ] && b=$t; done
  echo "$b"
}
export COLUMNS=80 TZ=UTC0 ROOTDIR="Z:$(pwd | tr / '\\')" VX_NTSECURITYINFO_OFF=1
tasq_z() { ms sh -c "WINEPREFIX='$build/wineprefix' WINEARCH=win32 WINEDEBUG=-all wine '$build/bin/tasq.exe' -z -e -f >out-tasq.txt"; }
# The same columns: user (a name from the same table), pid, ppid, pcpu,
# start time, terminal, cpu time and the command line.
mawk_z() {
  ms sh -c "mawk -F: 'BEGIN { u[100] = \"root\"; u[200] = \"ann\" }
    NR > 1 && \$0 !~ /^#/ {
      n = \$2 in u ? u[\$2] : \$2; t = int((\$14 + \$15) / 100)
      printf \"%8s %5u %5u %2d %8s %-6s %2u:%02u %s\\n\", n, \$5, \$6, \$16, strftime(\"%b %d\", \$13), \$24, t / 60, t % 60, \$26
    }' tasqdata >out-mawk.txt"
}
winrun "$build/bin/tasq.exe" -z -n none >/dev/null 2>&1 || true   # bring Wine up
a=$(best tasq_z); b=$(best mawk_z)

# 200 helpers for the performance path.
rm -f stop; for i in $(seq 200); do winrun "$build/bin/tqhelper.exe" "Z:$(pwd | tr / '\\')\\h$i.pid" "Z:$(pwd | tr / '\\')\\stop" 120 >/dev/null 2>&1 & done
for _ in $(seq 600); do [ "$(ls h*.pid 2>/dev/null | wc -l)" -ge 200 ] && break; sleep 0.1; done
tasq_e() { ms sh -c "WINEPREFIX='$build/wineprefix' WINEARCH=win32 WINEDEBUG=-all wine '$build/bin/tasq.exe' -e >out-perf.txt 2>/dev/null"; }
ps_e() { ms sh -c "busybox ps >out-ps.txt"; }
c=$(best tasq_e); d=$(best ps_e)
touch stop; wait; rm -f h*.pid stop
printf '%-34s%8s%8s%8s\n' work tasq peer ratio
printf '%-34s%8d%8d%8.2f\n' "tasq -z -e -f, 50000 / mawk" "$a" "$b" "$(awk "BEGIN{print $a/$b}")"
printf '%-34s%8d%8d%8.2f\n' "tasq -e, 200 helpers / busybox ps" "$c" "$d" "$(awk "BEGIN{print $c/$d}")"
echo "lines: tasq $(wc -l <out-tasq.txt), mawk $(wc -l <out-mawk.txt); perf $(wc -l <out-perf.txt), ps $(wc -l <out-ps.txt)"
