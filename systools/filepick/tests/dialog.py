#!/usr/bin/env python3
"""filepick with Wine's real dialogs under X, driven by the window driver:
the dialog is found by its -t title, the file-name field filled or a list
entry chosen, and OK or Cancel pressed. Wine shows its Explorer-style dialog
for a plain Open or Save and the old-style one (edt1, lst1, lst2, cmb1,
cmb2) for -m and for -D's template.

  dialog.py
"""
import os, sys
import winharness as wh
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import done, expect, problems





with wh.Session(os.environ.get("ZEB_TEST_NAME", "filepick.dialog")) as s:
    work = os.path.join(s.workdir, "files")
    os.makedirs(work)
    for n in ("a.txt", "b.txt", "c d.txt"):
        open(os.path.join(work, n), "w").close()
    os.makedirs(os.path.join(work, "sub"))
    wdir = wh.winpath(work)
    count = [0]

    def pick(args, actions, shot=None):
        """Runs filepick with the title Pick; answers status and output."""
        count[0] += 1
        out = "out%d.txt" % count[0]
        d = s.driver()
        try:
            d.step('start stdout="%%DIR%%\\\\%s" -- "%%BIN%%\\\\filepick.exe" -t Pick %s' % (out, args))
            d.step("box dlg title=Pick timeout=30000")
            values = []
            for a in actions:
                values.append(d.step(a))
            if shot:
                # A picture for a person to look at, then the dialog goes.
                s.shot(shot)
                d.step("press $dlg 2")
            status = int(d.value("exit main timeout=20000"))
        except wh.StepFailed as e:
            s.failed(e)
            problems.append(f"filepick {args}: {e.step}: {e.message}")
            return None, None, None
        finally:
            d.close()
        p = os.path.join(s.workdir, out)
        return status, open(p, "rb").read().decode("latin-1") if os.path.exists(p) else "", values

    explorer_name = "settext $dlg.1148.1148.1148 "
    status, out, _ = pick('-d "%s"' % wdir, [explorer_name + '"c d.txt"', "press $dlg 1"])
    expect("open a name with a blank", (status, out), (0, wh.winpath(work).replace("\\", "/") + "/c d.txt\r\n"))
    status, out, v = pick('-s -d "%s"' % wdir, [explorer_name + "new.txt", "press $dlg 1"])
    expect("save", (status, out), (0, wh.winpath(work).replace("\\", "/") + "/new.txt\r\n"))
    status, out, v = pick('-d "%s"' % wdir, ["press $dlg 2"])
    expect("cancel", (status, out), (1, ""))
    status, out, v = pick('-f "Text/*.txt/All/*.*" -d "%s"' % wdir, ["list $dlg.1136", "press $dlg 2"])
    expect("filter pairs", (status, v and v[0]), (1, ["Text", "All"]))

    # -m: Wine's old-style dialog gives back one name, the field's text.
    status, out, v = pick('-m -d "%s"' % wdir, ["list $dlg.1120", "settext $dlg.1152 b.txt", "press $dlg 1"])
    expect("-m", (status, out, v and v[0]), (0, wh.winpath(work).replace("\\", "/") + "/b.txt\r\n",
                                             ["a.txt", "b.txt", "c d.txt"]))

    # -D: the template's directory list; into sub by double-clicking it.
    status, out, v = pick('-D -d "%s"' % wdir, ["list $dlg.1121", "send $dlg.1121 0x186 1 0",
                                                  "command $dlg 1121 2 $dlg.1121", "sync $dlg", "text $dlg.1088",
                                                  "press $dlg 1"])
    expect("-D into a directory", (status, out, v and v[0]),
           (0, wh.winpath(work).replace("\\", "/") + "/sub\r\n", ["[..]", "[sub]"]))
    status, out, v = pick('-D -d "Z:\\\\"', ["text $dlg.1088", "press $dlg 1"])
    expect("-D at a drive root", (status, out), (0, "Z:/\r\n"))

    # Pictures of the three dialogs for a person to look at.
    for args, name in (('-d "%s"' % wdir, "open"), ('-s -d "%s"' % wdir, "save"), ('-D -d "%s"' % wdir, "directory")):
        pick(args, ["sync $dlg"], shot=name)

done("dialog")
