"""Side-by-side timing of a program of the suite (under Wine) and the
program a user would pick instead (natively), on the same input, with the
same output checked. Used by the runners of bench/rp6, bench/filters and
bench/streams.
"""
import os, shutil, subprocess, sys, time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")


def need(program, package):
    """Installs package from Debian's archive when program is missing."""
    if shutil.which(program):
        return
    print(f"installing {package} for {program}", file=sys.stderr)
    subprocess.run(["apt-get", "install", "-y", "-qq", package], check=True,
                   stdout=subprocess.DEVNULL)


def timed(cmd, infile, outfile, env=None):
    with open(infile, "rb") as i, open(outfile, "wb") as o:
        t = time.perf_counter()
        r = subprocess.run(cmd, stdin=i, stdout=o, stderr=subprocess.PIPE, env=env)
        return time.perf_counter() - t, r.returncode, r.stderr


def crlf_to_lf(data):
    return data.replace(b"\r\n", b"\n")


def compare(name, ours, peer, infile, scratch, runs=3, normalize=None, env=None):
    """Best wall time of runs runs of each command (ours runs under Wine);
    prints one table row and returns the ratio ours / peer."""
    a, b = os.path.join(scratch, "ours.out"), os.path.join(scratch, "peer.out")
    best_o = best_p = None
    for _ in range(runs):
        to, so, eo = timed([WINERUN] + ours, infile, a, env)
        tp, sp, ep = timed(peer, infile, b)
        best_o = to if best_o is None else min(best_o, to)
        best_p = tp if best_p is None else min(best_p, tp)
    got = open(a, "rb").read()
    if normalize:
        got = normalize(got)
    same = got == open(b, "rb").read()
    ratio = best_o / best_p
    print(f"{name:<28}{best_o:>9.2f}{best_p:>9.2f}{ratio:>7.2f}  {'yes' if same else 'NO'}"
          f"  (status {so}/{sp})", flush=True)
    os.remove(a)
    os.remove(b)
    return ratio


def header(ours, peer):
    print(f"{'work':<28}{ours:>9}{peer:>9}{'ratio':>7}  same output")
