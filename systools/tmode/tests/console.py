#!/usr/bin/env python3
"""tmode and clear in a real console under X: the console driver of the tests
(condrive.exe) allocates a console window, runs the programs in it with
inheritable CONIN$ and CONOUT$ handles and reports the modes, sizes, cursor,
attributes, screen text and whether the window is visible.

  console.py
"""
import os, subprocess, sys, time
import winharness as wh
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import done, expect, problems





with wh.Session(os.environ.get("ZEB_TEST_NAME", "tmode.console")) as s:
    bin_ = wh.winpath(os.path.join(s.build, "bin"))
    tmode, clear = bin_ + "\\tmode.exe", bin_ + "\\clear.exe"
    count = [0]

    def drive(*steps):
        """Runs one script in a fresh console; answers the report's lines."""
        count[0] += 1
        script = os.path.join(s.workdir, "s%d.txt" % count[0])
        report = os.path.join(s.workdir, "r%d.txt" % count[0])
        with open(script, "w") as f:
            f.write("\n".join(steps).replace("%TMODE%", tmode).replace("%CLEAR%", clear)
                    .replace("%DIR%", wh.winpath(s.workdir)) + "\n")
        r = s.wine(os.path.join(s.build, "bin", "condrive.exe"), wh.winpath(report), wh.winpath(script), timeout=120)
        lines = open(report).read().splitlines() if os.path.exists(report) else []
        if r.returncode:
            problems.append(f"driver failed ({r.returncode}) on {steps}: {lines}")
        return lines

    def err(name="err.txt"):
        p = os.path.join(s.workdir, name)
        data = open(p, "rb").read().decode("latin-1") if os.path.exists(p) else None
        if os.path.exists(p):
            os.remove(p)
        return data

    def out(name="out.txt"):
        return err(name)

    start = "in 0x1f7 out 0x3 buffer 80 150 window 0 0 79 24 cursor 0 0 attr 0xf visible 1"
    expect("the driver's console", drive("show"), [start])

    # Echo needs line input: either order leaves it off.
    expect("-echo line", drive("run %TMODE% -echo line", "show")[1].split(" buffer")[0], "in 0x1f3 out 0x3")
    expect("echo -line", drive("run %TMODE% echo -line", "show")[1].split(" buffer")[0], "in 0x1f1 out 0x3")
    expect("owrap off, iproc on",
           drive("mode in 0x0", "run %TMODE% -owrap iproc winput", "show")[1].split(" buffer")[0], "in 0x9 out 0x1")

    # -a after the driver set the modes, with the buffer's size (standard
    # output must be the console too: its mode is read).
    r = drive("mode in 0x1f", "mode out 0x1", "run %TMODE% -a", "screen 1")
    expect("-a", r, ["status 0", "| line echo iproc winput minput oproc -owrap columns 80 rows 150"])
    r = drive("mode in 0x3", "mode out 0x2", "run %TMODE% everything", "screen 1")
    # Without processed output the line end shows as two characters.
    expect("everything", r, ["status 0", "| line -echo iproc -winput -minput -oproc owrap columns 80 rows 150??"])
    r = drive("size 100 200", "run %TMODE% -all", "screen 1")
    expect("-all", r, ["status 0", "| line echo iproc -winput minput oproc owrap columns 100 rows 200"])
    r = drive("run out=%DIR%\\out.txt err=%DIR%\\err.txt %TMODE% -a")
    expect("-a into a file", (r, out(), err()), (["status 1"], "", "tmode: couldn't get console mode: Invalid handle.\r\n"))

    expect("sane", drive("mode in 0x0", "mode out 0x0", "run %TMODE% sane", "show")[1].split(" buffer")[0],
           "in 0x1f out 0x3")
    expect("-sane", drive("run %TMODE% -sane", "show")[1].split(" buffer")[0], "in 0x0 out 0x0")

    r = drive("run %TMODE% hide", "show", "run %TMODE% -hide", "show")
    expect("hide and -hide", [l[-9:] for l in r], ["status 0", "visible 0", "status 0", "visible 1"])

    # Sizes: the buffer is blanked in the current attribute and the cursor
    # homed; wider grows the buffer and then the window, narrower the
    # window first (either call fails in the other order).
    r = drive("attr 0x1e", "fill x", "cursor 5 5", "run %TMODE% columns 100", "show", "screen 2", "cellattr 3 1")
    expect("columns 100", r, ["status 0", "in 0x1f7 out 0x3 buffer 100 150 window 0 0 99 24 cursor 0 0 attr 0x1e visible 1",
                              "| ", "| ", "cellattr 0x1e"])
    r = drive("run %TMODE% columns 60", "show")
    expect("columns 60", r, ["status 0", "in 0x1f7 out 0x3 buffer 60 150 window 0 0 59 24 cursor 0 0 attr 0xf visible 1"])
    r = drive("run %TMODE% rows 30 columns 0x30", "show")
    expect("rows 30 and columns 0x30", r, ["status 0", "in 0x1f7 out 0x3 buffer 48 30 window 0 0 47 29 cursor 0 0 attr 0xf visible 1"])
    r = drive("fill x", "run %TMODE% columns 80 rows 150", "show", "screen 1")
    expect("the same size changes nothing", r,
           ["status 0", start, "| " + "x" * 80])

    # Bad sizes and words: a report, status 1, nothing changed.
    for args, msg in [("rows 24", "tmode: minimum number of rows is 25\r\n"),
                      ("columns 39", "tmode: minimum number of columns is 40\r\n"),
                      ("rows 30x", "tmode: missing numeric argument\r\n"),
                      ("rows", "tmode: missing numeric argument\r\n"),
                      ("columns 40000", "tmode: missing numeric argument\r\n"),
                      ("line bogus", "tmode: Unknown mode: bogus\r\n"),
                      ("-echo -bogus", "tmode: Unknown mode: -bogus\r\n")]:
        r = drive("run err=%DIR%\\err.txt %TMODE% " + args, "show")
        expect("tmode " + args, (r, err()), (["status 1", start], msg))

    # The output word goes to standard error too when it is a console.
    r = drive("run err=console %TMODE% -owrap", "show")
    expect("standard error a console", r[1].split(" buffer")[0], "in 0x1f7 out 0x1")

    # clear: every cell blank in the current attribute, the cursor home.
    r = drive("attr 0x2c", "fill x", "write 3 1 text", "cursor 7 3", "run %CLEAR%", "show", "screen 3", "cellattr 79 149")
    expect("clear", r, ["status 0", start.replace("attr 0xf", "attr 0x2c"), "| ", "| ", "| ", "cellattr 0x2c"])
    r = drive("fill x", "run out=%DIR%\\out.txt err=%DIR%\\err.txt %CLEAR%", "screen 1")
    expect("clear into a file", (r, out(), err()),
           (["status 5", "| " + "x" * 80], "", "GetConsoleScreenBufferInfo(): Invalid handle.\r\n"))
    # A picture of a console after tmode and clear, for a person to look at.
    script = os.path.join(s.workdir, "shot.txt")
    report = os.path.join(s.workdir, "shot-report.txt")
    go = os.path.join(s.workdir, "go")
    with open(script, "w") as f:
        f.write("fill .\nrun %s\nwrite 0 0 after clear\nrun %s columns 60 rows 30\nwrite 0 1 after tmode columns 60 rows 30\n"
                "cursor 0 3\nhold %s\n" % (clear, tmode, wh.winpath(go)))
    p = subprocess.Popen(["wine", os.path.join(s.build, "bin", "condrive.exe"), wh.winpath(report), wh.winpath(script)],
                         env=s.env, cwd=s.workdir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    for _ in range(600):
        if os.path.exists(report) and "holding" in open(report).read():
            break
        time.sleep(0.05)
    time.sleep(0.5)
    s.shot("console")
    open(go, "w").close()
    p.wait(timeout=60)

done("console")
