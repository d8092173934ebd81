#!/usr/bin/env python3
"""Where a Win32 program's time goes under Wine: Linux perf samples the
process, and the samples inside the PE image are mapped to its functions
with the symbols of the unstripped executable.

  bench/oxl/profile.py [--freq HZ] [--top N] EXE [ARGS...]

Prints the share of samples per function of EXE (and the shares outside
it: Wine, the kernel). Needs perf (linux-perf); EXE must keep its symbols.
"""
import argparse, bisect, collections, os, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")


def symbols(exe):
    out = subprocess.run(["i686-w64-mingw32-nm", "-n", "--defined-only", exe],
                         capture_output=True, text=True, check=True).stdout
    addrs, names = [], []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1].lower() == "t":
            addrs.append(int(parts[0], 16))
            names.append(parts[2])
    return addrs, names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--freq", type=int, default=4000)
    ap.add_argument("--top", type=int, default=30)
    ap.add_argument("exe")
    ap.add_argument("args", nargs=argparse.REMAINDER)
    a, rest = ap.parse_known_args()
    a.args += rest
    comm = os.path.basename(a.exe)[:15]
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "perf.data")
        # output into a pipe, as in the benchmark (the null device is a
        # character device, which the runtime takes for a terminal)
        subprocess.run(["perf", "record", "-q", "-F", str(a.freq), "-o", data, "--", WINERUN,
                        a.exe] + a.args, stdout=subprocess.PIPE, check=True)
        script = subprocess.run(["perf", "script", "-i", data, "-F", "comm,ip,dso"],
                                capture_output=True, text=True).stdout
    addrs, names = symbols(a.exe)
    lo, hi = (addrs[0], addrs[-1] + 0x10000) if addrs else (0, 0)
    count = collections.Counter()
    total = 0
    for line in script.splitlines():
        parts = line.split()
        if len(parts) < 3 or parts[0] != comm:
            continue
        total += 1
        ip = int(parts[1], 16)
        if lo <= ip < hi:
            i = bisect.bisect_right(addrs, ip) - 1
            count[names[i] if i >= 0 else "?"] += 1
        else:
            count["[" + os.path.basename(parts[2].strip("()")) + "]"] += 1
    print(f"{total} samples of {comm}")
    for name, n in count.most_common(a.top):
        print(f"{100 * n / max(total, 1):6.2f}%  {name}")


if __name__ == "__main__":
    sys.exit(main())
