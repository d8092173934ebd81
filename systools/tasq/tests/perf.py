#!/usr/bin/env python3
"""tasq through the performance data and the zebperf provider: a fixture of
instances listed byte for byte through the whole path (4- and 8-byte
counters, times relative to now), malformed object blocks read only inside
the answer, a provider answer without processes, the debug source's times
relative to now, and the live processes of the session with a helper of the
test's own. The provider's Fixture value is global to the prefix, so the
CTest case holds a lock that the other users of the provider share.

  perf.py BINDIR
"""
import os, shutil, struct, subprocess, sys, time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import WINERUN as winerun, done, expect, problems, scratch, win

bindir = os.path.abspath(sys.argv[1])
here = scratch("perf")
os.makedirs(os.path.join(here, "etc"))
with open(os.path.join(here, "etc", "passwd"), "w") as f:
    f.write("root;x;100;50;Root;/;/zsx\n")
with open(os.path.join(here, "etc", "group"), "w") as f:
    f.write("staff;;50;root\n")
KEY = r"HKLM\System\CurrentControlSet\Services\zebperf"





def wine(*args):
    return subprocess.run([winerun] + list(args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def tasq(*args):
    # These variables pass through Wine unchanged, so no launcher is needed.
    env = dict(os.environ, COLUMNS="80", TZ="UTC0", ROOTDIR=win(here), VX_NTSECURITYINFO_OFF="1")
    env.pop("LINES", None)
    # A performance query brings up Wine's desktop process, which inherits
    # the standard handles and keeps them a second after tasq has ended:
    # files, unlike pipes, need not wait for it.
    with open(os.path.join(here, ".out"), "w+b") as o, open(os.path.join(here, ".err"), "w+b") as e:
        r = subprocess.run([winerun, os.path.join(bindir, "tasq.exe")] + list(args), stdout=o, stderr=e,
                           stdin=subprocess.DEVNULL, cwd=here, timeout=120, env=env)
        o.seek(0)
        e.seek(0)
        return r.returncode, o.read().decode("latin-1"), e.read().decode("latin-1")


FIXTURE = os.path.join(here, "fixture.txt")


def fixture(text):
    """The provider reads the file named by its Fixture value at each query,
    so the value is set once and the file rewritten per case."""
    with open(FIXTURE, "wb") as f:
        f.write(text)


def no_fixture():
    wine("reg", "delete", KEY, "/v", "Fixture", "/f")


def filetime(t):
    return int(t * 10000000) + 116444736000000000


# ------------------------------------------------------- raw object blocks

def obj(counters, instances, index=230, numinst=None, deflen=None, total=None, ncounters=None, header=64):
    """A process object as the provider writes it; the keyword arguments
    put wrong values in place of the right ones."""
    defs = b""
    off = 8
    offsets = []
    for idx, size, *rest in counters:
        o = rest[0] if rest else off
        defs += struct.pack("<IIIIIiIIII", 40, idx, 0, idx + 1, 0, 0, 100, 0, size, o)
        offsets.append(o)
        off = o + size if o + size < 4096 else off
    block_len = (off + 7) // 8 * 8
    body = b""
    for inst in instances:
        name = inst["name"].encode("utf-16-le") + (b"" if inst.get("noend") else b"\0\0")
        nlen = inst.get("namelen", len(name))
        noff = inst.get("nameoff", 24)
        ilen = inst.get("bytelength", (24 + len(name) + 7) // 8 * 8)
        d = struct.pack("<IIIiII", ilen, 0, 0, -1, noff, nlen) + name
        d += bytes((-len(d)) % 8)
        blk = bytearray(max(block_len, 8))
        struct.pack_into("<I", blk, 0, inst.get("blocklen", len(blk)))
        for (idx, size, *_), o in zip(counters, offsets):
            v = inst["values"].get(idx, 0)
            if o + size <= len(blk):
                blk[o:o + size] = v.to_bytes(8, "little")[:size]
        body += d + bytes(blk)
    dl = 64 + len(defs) if deflen is None else deflen
    n = len(counters) if ncounters is None else ncounters
    ni = len(instances) if numinst is None else numinst
    tl = 64 + len(defs) + len(body) if total is None else total
    hdr = struct.pack("<IIIIIIIIIiiIqq", tl, dl, header, index, 0, index + 1, 0, 100, n, 0, ni, 0, 0, 10000000)
    return hdr + defs + body


STD = [(6, 8), (142, 8), (144, 8), (174, 8), (180, 8), (682, 4), (684, 8), (784, 4)]


def raw(data):
    return b"#!raw\n" + data.hex().encode() + b"\n"


def seconds(text):
    """The seconds of a long time form: [D-]HH:MM:SS."""
    d, _, hms = text.strip().rpartition("-")
    h, m, sec = (int(x) for x in hms.split(":"))
    return (int(d) if d else 0) * 86400 + h * 3600 + m * 60 + sec


try:
    wine("reg", "add", KEY, "/v", "Fixture", "/d", win(FIXTURE), "/f")
    now = time.time()
    start1 = filetime(now - 90061)                 # 1 day 01:01:01 ago
    start2 = filetime(1577923200)                  # 2020-01-02 00:00:00 UTC
    # Instance lines: name, then counters INDEX:SIZE=VALUE; times in 100 ns.
    fixture(("# a fixture of three processes\n"
             f"init 784:4=1 6:8=0 142:8=900610000000 144:8=10000000 174:8=5000000000 180:8=1025 682:4=8 684:8={start1}\n"
             f"\"two words\" 784:4=4242 142:8=30000000 144:8=0 174:8=4096 180:8=2048 682:4=13 684:8={start2}\n"
             "sch\xfctz 784:4=77 684:8=0\n"
             "bell\x07 784:4=78\n").encode("latin-1"))
    status, out, err = tasq("-e", "-o", "pid,comm,vsz,rss,pri,nice,time,atime,user,group,tty")
    expect("fixture listing", (status, out, err), (0,
           "  PID COMMAND    VSZ  RSS PRI  NI        TIME  TIME     USER    GROUP TT    \r\n"
           "    1 init      4882    2   8   8  1-01:01:02  1d01     root    staff CONIN$\r\n"
           " 4242 two words    4    2  13  13    00:00:03  0:03     root    staff CONIN$\r\n"
           "   77 sch\x81tz       0    0   0   0    00:00:00  0:00     root    staff CONIN$\r\n"
           "   78 bell?        0    0   0   0    00:00:00  0:00     root    staff CONIN$\r\n", ""))
    # The creation time 90061 s back: a day old, so the date form.
    status, out, err = tasq("-e", "-o", "pid,etime,stime")
    lines = out.split("\r\n")
    if status or len(lines) != 6 or abs(seconds(lines[1][6:17]) - (time.time() - now) - 90061) > 10:
        problems.append(f"fixture times: {status} {out!r} {err!r}")
    else:
        expect("fixture start dates", (lines[1][-8:], lines[2][-8:]),
               (time.strftime("  %b %d", time.gmtime(now - 90061)), "  Jan 02"))
    # Selections work on the perf records too.
    status, out, err = tasq("-p", "4242", "-o", "pid=", "-o", "comm=")
    expect("fixture selection", (status, out), (0, " 4242 two words\r\n"))

    # Malformed answers: each listed as far as it fits, never read outside.
    good = {"name": "good", "values": {784: 5, 682: 8}}
    cases = {
        "instances-beyond-the-block": (obj(STD, [good], numinst=1000), "    5 good\r\n"),
        "counters-beyond-the-definitions": (obj(STD, [good], ncounters=100000), "    5 good\r\n"),
        "definitions-longer-than-the-object": (obj(STD, [good], deflen=100000), None),
        "object-longer-than-the-answer": (obj(STD, [good], total=1 << 30), None),
        "instance-length-zero": (obj(STD, [dict(good, bytelength=0), good]), None),
        "instance-length-huge": (obj(STD, [dict(good, bytelength=1 << 30), good]), None),
        "name-outside-the-instance": (obj(STD, [dict(good, nameoff=5000), good]), "    5 \r\n    5 good\r\n"),
        "name-length-huge": (obj(STD, [dict(good, namelen=1 << 31), good]), "    5 \r\n    5 good\r\n"),
        "name-without-an-end": (obj(STD, [dict(good, noend=True, name="abcd"), good]), None),
        "counter-block-length-zero": (obj(STD, [dict(good, blocklen=0), good]), None),
        "counter-block-length-huge": (obj(STD, [dict(good, blocklen=1 << 30), good]), None),
        "counter-size-three": (obj([(784, 3), (682, 4)], [good]), "    0 good\r\n"),
        "counter-offset-outside": (obj([(784, 4, 5000), (682, 4)], [good]), "    0 good\r\n"),
        "counter-offset-wrapping": (obj([(682, 4), (784, 8, 0xFFFFFFFC)], [good]), "    0 good\r\n"),
        "no-instances": (obj(STD, []), None),
        "header-length-huge": (obj(STD, [good], header=1 << 30), "    0 good\r\n"),
        "short-object": (obj(STD, [good])[:40], "none"),
    }
    for name, (data, want) in cases.items():
        fixture(raw(data))
        status, out, err = tasq("-e", "-o", "pid=", "-o", "comm=")
        if want == "none":
            expect(name, (status, err), (1, "Couldn't find processes.\r\ntasq: process table: File not found.\r\n"))
        elif want is None:
            if status not in (0, 1) or (status == 1 and err not in (
                    "tasq: no matching processes found.\r\n",
                    "Couldn't find processes.\r\ntasq: process table: File not found.\r\n")):
                problems.append(f"{name}: status {status}, {out!r} {err!r}")
        else:
            expect(name, (status, out, err), (0, want, ""))
        if "winedbg" in err or "exception" in err.lower():
            problems.append(f"{name}: crashed: {err[:300]!r}")

    # A provider answer without processes.
    os.remove(FIXTURE)
    status, out, err = tasq("-e")
    expect("no processes", (status, out, err),
           (1, "", "Couldn't find processes.\r\ntasq: process table: File not found.\r\n"))

    # The debug source with times relative to now.
    t = int(time.time())
    rec = "100:100:50:50:{pid}:1:1:1:0:0:0:0:{start}:0:0:0:0:0:0:0:R:0:w:CONIN$:c:a\n"
    with open(os.path.join(here, "tasqdata"), "w") as f:
        # Starts a little less and a little more than a day back, so that a
        # slow start of tasq does not move them across the day.
        f.write("#!tasqdata\n" + rec.format(pid=1, start=t - 90061) + rec.format(pid=2, start=t - 86380)
                + rec.format(pid=3, start=t + 1000) + rec.format(pid=4, start=t - 86420))
    status, out, err = tasq("-z", "-e", "-o", "pid,etime,stime")
    lines = out.split("\r\n")
    ok = status == 0 and len(lines) == 6
    if ok:
        ok = abs(seconds(lines[1][6:17]) - 90061) <= 10 and abs(seconds(lines[2][6:17]) - 86380) <= 10 \
            and lines[3][6:17] == "00:00:00   " and lines[3][-8:] == time.strftime("%H:%M:%S", time.gmtime(t + 1000)) \
            and lines[2][-8:] == time.strftime("%H:%M:%S", time.gmtime(t - 86380)) \
            and lines[4][-8:] == time.strftime("  %b %d", time.gmtime(t - 86420))
    if not ok:
        problems.append(f"debug times: {status} {out!r} {err!r}")
finally:
    no_fixture()

# The live processes: a helper of the test, and tasq itself with an empty
# state text.
pidfile, stopfile = os.path.join(here, "helper.pid"), os.path.join(here, "helper.stop")
helper = subprocess.Popen([winerun, os.path.join(bindir, "tqhelper.exe"), win(pidfile), win(stopfile), "60"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(200):
        if os.path.exists(pidfile) and open(pidfile).read().strip():
            break
        time.sleep(0.05)
    pid = int(open(pidfile).read())
    status, out, err = tasq("-e", "-o", "pid,comm,state")
    rows = [l.split() for l in out.split("\r\n")[1:] if l]
    expect("live: status", (status, err), (0, ""))
    if [str(pid), "tqhelper"] not in [r[:2] for r in rows]:
        problems.append(f"live: helper {pid} not listed in {out!r}")
    if not any(r == [r[0], "tasq"] for r in rows if len(r) == 2):
        problems.append(f"live: tasq itself not listed with an empty state in {out!r}")
finally:
    open(stopfile, "w").close()
    helper.wait(timeout=60)

done("perf", lambda: shutil.rmtree(here, ignore_errors=True))
