#!/usr/bin/env python3
"""conrun under X: it starts a start-up probe of the tests (conprobe.exe),
which writes its command line, STARTUPINFO fields, priority class,
directory and whether it has a console; the registry's console font sizes
are set in the session for -S.

  launch.py
"""
import os, subprocess, sys, time
import winharness as wh
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import done, expect, problems





with wh.Session(os.environ.get("ZEB_TEST_NAME", "conrun.launch")) as s:
    bindir = os.path.join(s.build, "bin")
    probe = wh.winpath(os.path.join(bindir, "conprobe.exe"))
    report = os.path.join(s.workdir, "probe.txt")
    env = dict(s.env, CONPROBE_OUT=wh.winpath(report))

    def conrun(*args, wait=True):
        """Runs conrun; answers its status and stderr, and the probe's report
        as a dictionary once the probe has written it."""
        if os.path.exists(report):
            os.remove(report)
        with open(os.path.join(s.workdir, ".err"), "w+b") as e:
            r = subprocess.run(["wine", os.path.join(bindir, "conrun.exe")] + list(args), env=env, cwd=s.workdir,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=e, timeout=120)
            e.seek(0)
            err = e.read().decode("latin-1")
        fields = {}
        for _ in range(400 if wait and r.returncode == 0 else 0):
            if os.path.exists(report) and open(report).read().endswith("console yes\n") or \
               os.path.exists(report) and open(report).read().endswith("console no\n"):
                break
            time.sleep(0.05)
        if os.path.exists(report):
            for line in open(report).read().splitlines():
                k, _, v = line.partition(" ")
                fields[k] = v
        return r.returncode, err, fields

    def reg(*args):
        s.wine("reg", *args)

    status, err, f = conrun(probe, "a", "b")
    # Without -t Wine gives the new console's program its path as the title.
    expect("plain start", (status, err, f.get("cmdline"), f.get("flags"), f.get("title"), f.get("console")),
           (0, "", probe + " a b", "0x0 show 0", probe, "yes"))
    expect("operand with a blank", conrun(probe, "one two", "three")[2].get("cmdline"), probe + " one two three")
    status, err, f = conrun("-t", "My Title", "-d", wh.winpath(bindir), probe)
    expect("-t and -d", (f.get("title"), f.get("dir")), ("My Title", wh.winpath(bindir)))
    expect("-m", conrun("-m", probe)[2].get("flags"), "0x1 show 2")
    expect("-x", conrun("-x", probe)[2].get("flags"), "0x1 show 3")
    expect("-s", (conrun("-s", "600", "400", probe)[2].get("flags"), conrun("-s", "600", "400", probe)[2].get("position")),
           ("0x2 show 0", "0 0 size 600 400 cells 0 0"))
    expect("-p", conrun("-p", "10", "20", probe)[2].get("position"), "10 20 size 0 0 cells 0 0")
    # Negative positions count from the desktop's right and bottom edges.
    expect("-p negative", conrun("-p", "-200", "-100", probe)[2].get("position"), "1080 924 size 0 0 cells 0 0")
    expect("-p flags", conrun("-p", "-200", "-100", probe)[2].get("flags"), "0x4 show 0")
    # Wine 8 starts every child at normal priority whatever class the
    # creation flags ask for (measured), so only the start is checked.
    for opt in ("-h", "-l", "-n", "-r"):
        expect("priority " + opt, conrun(opt, probe)[2].get("console"), "yes")
    expect("the last priority wins", conrun("-h", "-l", probe)[0], 0)
    expect("-v", conrun("-v", probe)[0], 0)
    expect("-b", conrun("-b", probe)[2].get("console"), "no")

    # -w waits for the end: the probe's report is whole when conrun ends.
    status, err, f = conrun("-w", probe, "sleep", wait=False)
    expect("-w", (status, f.get("console")), (0, "yes"))

    # -S: cells, and pixels from the console font of the title, else of the
    # default console; without either no pixel size.
    reg("delete", r"HKCU\Console", "/v", "FontSize", "/f")
    status, err, f = conrun("-S", "100", "40", probe)
    expect("-S without a font", (f.get("flags"), f.get("position")), ("0x8 show 0", "0 0 size 0 0 cells 100 40"))
    reg("add", r"HKCU\Console", "/v", "FontSize", "/t", "REG_DWORD", "/d", "0x000e0007", "/f")
    status, err, f = conrun("-S", "100", "40", probe)
    expect("-S with the default font", (f.get("flags"), f.get("position")), ("0xa show 0", "0 0 size 700 560 cells 100 40"))
    reg("add", r"HKCU\Console\Build", "/v", "FontSize", "/t", "REG_DWORD", "/d", "0x00100009", "/f")
    status, err, f = conrun("-S", "100", "40", "-t", "Build", probe)
    expect("-S with the title's font", f.get("position"), "0 0 size 900 640 cells 100 40")
    key = "Console\\" + probe.replace("\\", "_")
    reg("add", "HKCU\\" + key, "/v", "FontSize", "/t", "REG_DWORD", "/d", "0x00000000", "/f")
    status, err, f = conrun("-S", "10", "10", probe)
    expect("-S with the program's font of zeros", f.get("position"), "0 0 size 80 120 cells 10 10")
    reg("add", "HKCU\\" + key, "/v", "FontSize", "/t", "REG_DWORD", "/d", "0xffffffff", "/f")
    status, err, f = conrun("-S", "3", "2", probe)
    expect("-S with every bit of the font set", f.get("position"), "0 0 size 196605 131070 cells 3 2")
    expect("-s over -S", conrun("-S", "100", "40", "-s", "50", "60", probe)[2].get("position"),
           "0 0 size 50 60 cells 100 40")

    status, err, f = conrun("nothere.exe", "x")
    expect("unknown program", (status, err), (1, "nothere.exe x: File not found.\r\n"))

done("launch")
