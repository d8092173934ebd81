#!/usr/bin/env python3
"""quavw's File/Print under the window driver: the pagination through the
recording page sink (ZEB_TEST_PRINT), the abort dialog and Cancel, failing
printers, and a real job on the prefix's PostScript file printer when the
prefix has one.

  print_test.py PART
"""
import os, re, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402
from qwin import run_parts, check, hook, until, write, read  # noqa: E402
from mainwin_test import start, typed, idle, ended  # noqa: E402
from select_test import menu, zz  # noqa: E402


def recorder(cols, lines, fail="none", cancel=0, out="rec.txt"):
    return "'env=ZEB_TEST_PRINT=%d %d %s %d %%DIR%%\\%s'" % (cols, lines, fail, cancel, out)


def printed(s, out="rec.txt"):
    """The recording: a list of (call, rest)."""
    with open(os.path.join(s.workdir, out), "rb") as f:
        data = f.read().decode("latin-1")
    return [tuple(l.split(" ", 1)) if " " in l else (l, "") for l in data.split("\n") if l]


def texts(rec):
    """The printed lines, page by page: [[text, ...], ...]."""
    pages = []
    for call, rest in rec:
        if call == "startpage":
            pages.append([])
        elif call == "text":
            pages[-1].append(rest.split(" ", 1)[1] if " " in rest else "")
        elif call == "empty":
            pages[-1].append("")
    return pages


def add_printer(s):
    """The session's own PostScript printer, printing into C:\\zebprint.ps
    (the shared prefix has none: other tests print without a printer)."""
    tool = os.path.join(s.build, "bin", "zebprinter.exe")
    r = s.wine(tool, "Zeb File Printer", "C:\\zebprint.ps", timeout=120)
    return r.returncode == 0


_boxes = iter(range(10000))


def wait_print(d, warning=False):
    """After File/Print: waits out the abort dialog, when a step sees it
    (a short job may end first), and, with warning, answers the warning
    box that ends a failed job, bound as $warn."""
    while True:
        name = "b%d" % next(_boxes)
        # On a loaded machine the dialog can take seconds to come.
        box = d.step("box %s timeout=%d" % (name, 20000 if warning else 10000), check=False)
        if isinstance(box, wh.StepFailed):
            if warning:
                raise AssertionError("no warning box: %s" % box)
            return None
        if not any(box) or box[0] == "Quav for Windows":
            # The abort dialog (its texts may be gone as the step reads them).
            d.step("gone $%s timeout=60000" % name, check=False)
            if warning:
                continue
            return None
        if not warning:
            raise AssertionError("a box after printing: %s" % box)
        return name, box


def print_now(d):
    d.step("command $main 510")
    wait_print(d)
    d.step("sync $main")
    return idle(d)


def pagination(s, d):
    body = [b"x" * 81, b"", b"y" * 80, b"\ta\tb", b"c\x18d"]
    write(s, "p.txt", b"\r\n".join(body) + b"\r\n")
    name = start(d, "p.txt", recorder(80, 66))
    h = print_now(d)
    rec = printed(s)
    check(rec[0] == ("startdoc", "p.txt|Text File"), "StartDoc: %r" % (rec[:1],))
    check(rec[-2:] == [("endpage", ""), ("enddoc", "")], "the end: %r" % (rec[-2:],))
    pages = texts(rec)
    want = ["x" * 80, "x", "", "y" * 80, "        a       b", "c^Xd"]
    check(pages == [want], "one page of %r, not %r" % (want, pages))
    # Each line at its y, one line height (10) apart; the empty one drawn
    # with no text at all.
    ys = [int(r.split(" ", 1)[0]) for c, r in rec if c == "text"]
    check(ys == [0, 10, 30, 40, 50], "text y positions: %s" % ys)
    check(h.values["print"] == "5 6 1 0", "the report: %r" % h.values["print"], h)
    # Tabs follow tabstop (the set command makes a tabstop of 0 the default
    # 8); native prints the control character itself.
    typed(d, ":set ts=4 native\\r")
    print_now(d)
    pages = texts(printed(s))
    check(pages[0][4:] == ["    a   b", "c\x18d"], "tabstop 4 and native: %r" % pages[0][4:])
    typed(d, ":set ts=0\\r")
    print_now(d)
    pages = texts(printed(s))
    check(pages[0][4] == "        a       b", "tabstop 0 as 8: %r" % pages[0][4])
    zz(d, name)

    # Exactly a page of lines is one page; one more starts a second.
    for n, want_pages in ((66, 1), (67, 2), (132, 2)):
        write(s, "l.txt", b"".join(b"%d\r\n" % i for i in range(n)))
        name = start(d, "l.txt", recorder(80, 66))
        print_now(d)
        rec = printed(s)
        calls = [c for c, _ in rec]
        check(calls.count("startpage") == want_pages and calls.count("endpage") == want_pages,
              "%d lines: %d pages (%s): %r" % (n, want_pages, calls.count("startpage"), rec[:5]))
        check(sum(len(p) for p in texts(rec)) == n, "%d lines printed" % n)
        d.step('char $con ":q\\r"')
        ended(d, name)

    # A page of no columns and no lines counts as one of each.
    write(s, "z.txt", b"ab\r\n")
    name = start(d, "z.txt", recorder(0, 0))
    print_now(d)
    check(texts(printed(s)) == [["a"], ["b"]], "0 x 0: %r" % texts(printed(s)))
    d.step('char $con ":q\\r"')
    ended(d, name)


def cancel(s, d):
    write(s, "c.txt", b"".join(b"line %d\r\n" % i for i in range(1, 21)))
    # The abort dialog's Cancel after buffer line 5: the job ends there and
    # the document is closed.
    name = start(d, "c.txt", recorder(80, 66, cancel=5))
    h = print_now(d)
    rec = printed(s)
    lines = [t for p in texts(rec) for t in p]
    check(lines == ["line %d" % i for i in range(1, 6)], "cancelled after line 5: %r" % lines)
    check(rec[-2:] == [("endpage", ""), ("enddoc", "")], "closed with EndDoc: %r" % (rec[-3:],))
    check(h.values["print"].endswith(" 1"), "reported cancelled: %r" % h.values["print"], h)
    check("enabled" in d.value("state $main"), "the main window enabled")
    d.step('char $con ":q\\r"')
    ended(d, name)

    # A person's Cancel in the dialog during a long job.
    write(s, "big.txt", b"".join(b"line %d\r\n" % i for i in range(1, 5001)))
    name = start(d, "big.txt", recorder(80, 66, fail="slow"))
    d.step("command $main 510")
    box = d.step("box abort title='Quav for Windows' text~=printing timeout=20000")
    check("Now printing..." in box and "big.txt" in box and "on printer..." in box and "recording" in box,
          "the abort dialog: %s" % box)
    check("disabled" in d.value("state $main"), "the main window disabled while printing")
    d.step("press $abort Cancel")
    d.step("gone $abort timeout=20000")
    h = idle(d)
    check("enabled" in d.value("state $main"), "the main window enabled after Cancel")
    n = int(h.values["print"].split()[0])
    check(0 < n < 5000 and h.values["print"].endswith(" 1"), "stopped early: %r" % h.values["print"], h)
    rec = printed(s)
    check(rec[-1] == ("enddoc", ""), "the cancelled document closed: %r" % (rec[-2:],))
    d.step('char $con ":q\\r"')
    ended(d, name)


def failures(s, d):
    body = b"".join(b"line %d\r\n" % i for i in range(1, 200))
    write(s, "f.txt", body)
    for fail, text in (("startdoc", "Can not start printing"), ("startpage", "Printing failed"),
                       ("endpage", "Printing failed"), ("enddoc", "Printing failed"),
                       ("all", "Can not start printing")):
        name = start(d, "f.txt", recorder(80, 66, fail=fail))
        d.step("command $main 510")
        warn, box = wait_print(d, warning=True)
        check(any(text in v for v in box), "%s fails: %s" % (fail, box))
        d.step("press $%s OK" % warn)
        h = idle(d)
        rec = printed(s)
        check(rec[-1] == ("abortdoc", ""), "%s: the job abandoned: %r" % (fail, rec[-3:]))
        check(h.values["print"].endswith(" 2"), "%s: reported failed: %r" % (fail, h.values["print"]), h)
        check("enabled" in d.value("state $main"), "%s: the main window enabled" % fail)
        typed(d, "x")
        zz(d, name)
        check(read(s, "f.txt") == body[1:], "%s: the buffer intact: %r" % (fail, read(s, "f.txt")[:20]))
        write(s, "f.txt", body)
    # A recording that cannot be written: a warning, nothing printed.
    name = start(d, "f.txt", recorder(80, 66, out="nodir\\rec.txt"))
    d.step("command $main 510")
    warn, box = wait_print(d, warning=True)
    check(any("Can not start printing" in v for v in box), "an unwritable recording: %s" % box)
    d.step("press $%s OK" % warn)
    idle(d)
    d.step('char $con ":q\\r"')
    ended(d, name)


def printer(s, d):
    """A real job on the prefix's PostScript printer, when Wine allowed one."""
    out = os.path.join(s.prefix, "drive_c", "zebprint.ps")
    if not add_printer(s):
        print("Wine refused the file printer; skipped")
        sys.exit(77)
    write(s, "r.txt", b"".join(b"line %d\r\n" % i for i in range(1, 301)))
    name = start(d, "r.txt")
    # Printer Setup: the common dialog, cancelled.
    d.step("command $main 511")
    d.step("box setup timeout=20000")
    d.step("press $setup Cancel")
    d.step("gone $setup")
    d.step("command $main 510")
    box = d.step("box pd timeout=20000")
    # The print-range controls are hidden.
    for ident in (1056, 1057, 1058, 1152, 1153):
        st = d.step("state $pd.%d" % ident, check=False)
        check(isinstance(st, wh.StepFailed) or "hidden" in st[0], "control %d hidden: %s" % (ident, st))
    d.step("press $pd OK")
    d.step("gone $pd")
    wait_print(d)
    h = until(d, "$con", lambda h: h.values["print"].split()[0] == "300" and h.values["idle"] == "1",
              "the job done", timeout=60)
    pages = int(h.values["print"].split()[2])
    data = open(out, "rb").read()
    m = re.search(rb"%%Pages: (\d+)", data[-4096:])
    check(m and int(m.group(1)) == pages and pages > 1, "PostScript pages %s, ours %d" % (
        m and m.group(1), pages), h)
    # Printer Setup's choice serves the next Print: a second printer chosen
    # there gets the job.
    second = os.path.join(s.prefix, "drive_c", "zebprint2.ps")
    r = s.wine(os.path.join(s.build, "bin", "zebprinter.exe"), "Zeb Second", "C:\\zebprint2.ps", "nodefault",
               timeout=120)
    check(r.returncode == 0, "a second printer: %s" % r.returncode)
    first = open(out, "rb").read()
    d.step("command $main 511")
    d.step("box setup2 timeout=20000")
    names = d.step("list $setup2.1136")
    check("Zeb Second" in names, "the setup dialog's printers: %s" % names)
    d.step("send $setup2.1136 CB_SETCURSEL %d" % names.index("Zeb Second"))
    d.step("command $setup2 1136 1 $setup2.1136")
    d.step("press $setup2 OK")
    d.step("gone $setup2")
    d.step("command $main 510")
    box = d.step("box pd2 timeout=20000")
    d.step("press $pd2 OK")
    d.step("gone $pd2")
    wait_print(d)
    until(d, "$con", lambda h: h.values["idle"] == "1", "the second job done", timeout=60)
    deadline = time.time() + 30
    while not (os.path.exists(second) and b"%%EOF" in open(second, "rb").read()[-200:]) and time.time() < deadline:
        time.sleep(0.2)
    check(os.path.exists(second), "the job went to the printer chosen in Printer Setup")
    check(open(out, "rb").read() == first, "and not to the default printer")
    d.step('char $con ":q\\r"')
    ended(d, name)


if __name__ == "__main__":
    run_parts({"pagination": pagination, "cancel": cancel, "failures": failures, "printer": printer},
              "quavw.print.")
