#!/usr/bin/env python3
"""filepick's options and result forms, against a stand-in comdlg32.dll that
records the dialog record it is handed and answers as the case says (Wine
loads it in place of its own for a copy of filepick beside it).

  options.py BINDIR
"""
import os, shutil, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import WINERUN as winerun, done, expect, problems, scratch, win

bindir = os.path.abspath(sys.argv[1])
here = scratch("options")
record = os.path.join(here, "record.txt")
USAGE = ("Usage: filepick [-acDmnops] [-d dir] [-e ext] [-f name/filter_pairs] [-i file] [-I #] [-t title]\r\n")
DEFAULT = {"dialog": "open", "size": "76", "flags": "0xc", "filters": "All Files=*.*;", "index": "0", "file": "",
           "max": "16384", "dir": "(none)", "title": "(none)", "ext": "(none)",
           "template": "0 instance none owner none"}


def run(args, say="cancel"):
    if os.path.exists(record):
        os.remove(record)
    env = dict(os.environ, FAKEDLG=say, FAKEDLG_OUT=win(record), WINEDLLOVERRIDES="comdlg32=n")
    with open(os.path.join(here, ".out"), "w+b") as o, open(os.path.join(here, ".err"), "w+b") as e:
        r = subprocess.run([winerun, os.path.join(bindir, "fakedialog", "filepick.exe")] + args, env=env, cwd=here,
                           stdin=subprocess.DEVNULL, stdout=o, stderr=e, timeout=120)
        o.seek(0)
        e.seek(0)
        out, err = o.read().decode("latin-1"), e.read().decode("latin-1")
    rec = None
    if os.path.exists(record):
        rec = {}
        for line in open(record, encoding="latin-1").read().splitlines():
            k, _, v = line.partition(" ")
            rec[k] = v
    return r.returncode, out, err, rec


def case(name, args, changes=None, say="cancel", status=1, out="", err=""):
    got = run(args, say)
    want_rec = None if changes is None else dict(DEFAULT, **changes)
    if got != (status, out, err, want_rec):
        problems.append(f"{name}:\n  got  {got!r}\n  want {(status, out, err, want_rec)!r}")


long_name = "n" * 20000
cases = [
    ("defaults", [], {}),
    ("flags", ["-a"], {"flags": "0x100c"}),
    ("flags", ["-c"], {"flags": "0x200c"}),
    ("flags", ["-S"], {"flags": "0x400c"}),
    ("flags", ["-m"], {"flags": "0x20c"}),
    ("flags", ["-n"], {"flags": "0x2000c"}),
    ("flags", ["-o"], {"flags": "0xe"}),
    ("flags", ["-p"], {"flags": "0x80c"}),
    ("flags together", ["-acmnopS"], {"flags": "0x27a0e"}),
    ("R and r ignored", ["-R", "-r"], {}),
    ("save", ["-s"], {"dialog": "save"}),
    ("values", ["-d", "C:\\work", "-e", "txt", "-t", "Pick one", "-I", "3", "-i", "start.txt"],
     {"dir": "C:\\work", "ext": "txt", "title": "Pick one", "index": "3", "file": "start.txt"}),
    ("index not a number", ["-I", "x"], {}),
    ("initial name cut to the buffer", ["-i", long_name], {"file": long_name[:16383]}),
    ("filter pairs", ["-f", "Text/*.txt/All/*.*"], {"filters": "Text=*.txt;All=*.*;"}),
    ("one pair", ["-f", "C sources/*.c;*.h"], {"filters": "C sources=*.c;*.h;"}),
    ("long filter list", ["-f", "/".join(["N%d/*.x%d" % (i, i) for i in range(1500)])],
     {"filters": "".join("N%d=*.x%d;" % (i, i) for i in range(1500))}),
    ("directory mode", ["-D", "-a", "-m"], {"flags": "0x4c", "file": "foo", "template": "100 instance program owner none"}),
    ("directory mode keeps -n", ["-n", "-D"], {"flags": "0x2004c", "file": "foo",
                                              "template": "100 instance program owner none"}),
    ("a missing value is ignored", ["-t"], {}),
]
for name, args, changes in cases:
    case(name + " " + " ".join(a[:20] for a in args), args, changes)

case("even number of slashes", ["-f", "Text/*.txt/All"], None, status=2, err=USAGE)
case("no slash", ["-f", "Text"], None, status=2, err=USAGE)
case("unknown option", ["-z"], None, status=2, err=USAGE)
case("operand", ["x"], None, status=2, err=USAGE)

# Results: one name whole (blanks kept), several in both forms, "\" as "/".
case("one name", [], {}, say="name:C:\\My Files\\a b.txt", status=0, out="C:/My Files/a b.txt\r\n")
case("several, blanks", ["-m"], {"flags": "0x20c"}, say="blank:C:\\work|a.txt|b.txt|c.txt", status=0,
     out="C:/work/a.txt\r\nC:/work/b.txt\r\nC:/work/c.txt\r\n")
case("several, NULs", ["-m"], {"flags": "0x20c"}, say="nul:C:\\My Files|a b.txt|c.txt", status=0,
     out="C:/My Files/a b.txt\r\nC:/My Files/c.txt\r\n")
case("blanks without -m", [], {}, say="blank:C:\\work|a.txt", status=0, out="C:/work a.txt\r\n")
case("directory", ["-D"], {"flags": "0x4c", "file": "foo", "template": "100 instance program owner none"},
     say="name:C:\\work\\x\\foo", status=0, out="C:/work/x\r\n")
case("drive root", ["-D"], {"flags": "0x4c", "file": "foo", "template": "100 instance program owner none"},
     say="name:C:\\foo", status=0, out="C:/\r\n")
case("cancel", [], {}, status=1)

# A chosen name that standard output cannot take: status 1 and the report.
with open("/dev/full", "wb") as full:
    env = dict(os.environ, FAKEDLG="name:C:\\a.txt", FAKEDLG_OUT=win(record), WINEDLLOVERRIDES="comdlg32=n")
    r = subprocess.run([winerun, os.path.join(bindir, "fakedialog", "filepick.exe")], env=env, cwd=here,
                       stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE, timeout=120)
expect("name to a full device", (r.returncode, "write error on standard output" in r.stderr.decode("latin-1")),
       (1, True))

done("options", lambda: shutil.rmtree(here, ignore_errors=True))
