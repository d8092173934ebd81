"""pakt's tapes and raw drives, against the stand-ins: the WNASPI32.DLL
stand-in (platform/wnaspi32) over tape images, paktsim (pakt with the Win32
tape calls and the VWIN32 sector calls bound to simulators), and Wine's own
raw drives (dosdevices "x::" on an image) and Windows 95 VWIN32.

  tape_test.py aspi        names, configuration, data, marks, sense, reports
  tape_test.py aspiwait    drives that are not ready at first
  tape_test.py eom         the end of a tape while writing, the next on a pty
  tape_test.py nt          no ASPI: the NT back end (paktsim), plain pakt
  tape_test.py interrupt   Ctrl-C while writing a tape
  tape_test.py raw         raw drives: NT images, /dev/full, Windows 95
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

import archtest as T
import cpiofmt as F
from cpiofmt import Member
from pakt_test import EVEN, crlf, env, files, setup_root, wine_member

sys.path.insert(0, os.path.join(T.TOP, "tests", "harness"))
import ptyrun  # noqa: E402

ASPI_DIR = os.path.join(T.BUILD, "tests", "aspi")
MISSING_DIR = os.path.join(T.BUILD, "tests", "aspi-missing")
MARK = 0xFFFFFFFF
read = T.read_file


def image_entries(path):
    """The entries of a tape image: bytes for a record, None for a file mark."""
    out = []
    data = open(path, "rb").read() if os.path.exists(path) else b""
    p = 0
    while p + 4 <= len(data):
        (n,) = struct.unpack("<I", data[p:p + 4])
        p += 4
        if n == MARK:
            out.append(None)
        else:
            out.append(data[p:p + n])
            p += n
    return out


def write_image(path, entries):
    with open(path, "wb") as f:
        for e in entries:
            f.write(struct.pack("<I", MARK) if e is None else struct.pack("<I", len(e)) + e)


class Aspi:
    """A directory with pakt.exe beside the stand-in DLL and its configuration."""

    def __init__(self, name, lines, dll_dir=ASPI_DIR, prog="pakt"):
        self.d = T.scratch(name)
        shutil.copy(os.path.join(dll_dir, "WNASPI32.DLL"), self.d)
        shutil.copy(T.exe(prog), self.d)
        self.prog = os.path.join(self.d, prog + ".exe")
        self.log = os.path.join(self.d, "aspi.log")
        self.simlog = os.path.join(self.d, "sim.log")
        self.cfg = os.path.join(self.d, "aspi.cfg")
        with open(self.cfg, "w") as f:
            f.write("log %s\n" % T.winpath(self.log))
            for l in lines:
                f.write(l.replace("%D%", T.winpath(self.d)) + "\n")

    def env(self, **extra):
        return env(WNASPI32_CONFIG=T.winpath(self.cfg), WINEDLLOVERRIDES="wnaspi32=n",
                   PAKTSIM_LOG=T.winpath(self.simlog), **extra)

    def run(self, *args, stdin=b"", timeout=120):
        for f in (self.log, self.simlog):
            if os.path.exists(f):
                os.unlink(f)
        return T.run(self.prog, *args, stdin=stdin, cwd=self.d, env=self.env(), timeout=timeout)

    def lines(self):
        return open(self.log).read().splitlines() if os.path.exists(self.log) else []

    def execs(self):
        return [l for l in self.lines() if l.startswith("EXEC")]


def cdb(line):
    return line.split(" cdb ")[1].split(" flags")[0]


def err_lines(err):
    return err.decode("latin-1").replace("\r\n", "\n").splitlines()


def t_aspi():
    # Several adapters; tapes at 1/4/0 and 1/4/1, a disk at 0/2/0.
    a = Aspi("aspi", ["adapters 3", "device 0 2 0 0", "device 1 4 0 1 image=%D%\\t0.img",
                      "device 1 4 1 1 image=%D%\\t1.img", "device 2 0 0 1 image=%D%\\t2.img min=512 max=512"])
    files(a.d, {"ab": b"abc", "big": bytes(range(256)) * 40})
    # Name parsing and the bus scan, in the log.
    table = [
        ("/dev/rmt0", "1 4 0", 8 * 8 + 8 * 4 + 1),      # scanned up to the first tape
        ("/dev/rmt1", "1 4 1", 8 * 8 + 8 * 4 + 2),      # the second tape
        ("/dev/rmth1t4", "1 4 0", 1),                    # only the LUNs of 1/4
        ("/dev/rmth1t4l1", "1 4 1", 0),                  # nothing to scan
        ("/dev/rmth2", "2 0 0", 1),
    ]
    for name, addr, gdevs in table:
        code, out, err = a.run("-o", "-O", name, stdin=b"ab\n")
        ex = a.execs()
        T.check(code == 0 and ex and all(l.split()[1:4] == addr.split() for l in ex),
                "%s: the commands go to %s (%s)" % (name, addr, err))
        T.check_eq(sum(l.startswith("GDEV") for l in a.lines()), gdevs, "%s: get-device-type requests" % name)
    for name in ("/dev/mt0x", "/dev/rmth8", "/dev/rmtt9", "/dev/rmt5", "/dev/rmtd999", "/dev/rmtb0"):
        code, out, err = a.run("-o", "-O", name, stdin=b"ab\n")
        T.check(code == 1 and not a.execs() and b"/dev/" in err, "%s refused (%s)" % (name, err_lines(err)[-1:]))
    # Block sizes and densities in the MODE SELECT parameters.
    def mode_selects():
        return [l.split("param ")[1] for l in a.lines() if "param" in l]
    code, out, err = a.run("-o", "-C", "1024", "-O", "/dev/mt0b", stdin=b"ab\n")
    T.check_eq(mode_selects()[-1], "00 00 10 08 00 00 00 00 00 00 04 00", "mt0b: fixed 1024-byte blocks")
    code, out, err = a.run("-o", "-C", "1024", "-O", "/dev/mt0b512d150", stdin=b"ab\n")
    T.check_eq(mode_selects()[-1], "00 00 10 08 10 00 00 00 00 00 02 00", "mt0b512d150: 512, density 0x10")
    T.check(any(cdb(l).startswith("0a 01 00 00 02") for l in a.execs()), "fixed mode: 2 blocks of 512")
    code, out, err = a.run("-o", "-O", "/dev/mt0ss", stdin=b"ab\n")
    T.check_eq(mode_selects()[-1], "00 00 12 08 00 00 00 00 00 00 00 00", "two s: speed 2")
    code, out, err = a.run("-o", "-O", "/dev/rmt0", stdin=b"ab\n")
    T.check_eq(mode_selects()[-1], "00 00 00 08 00 00 00 00 00 00 00 00", "raw name: no buffered mode")
    # A '#' in a volume name is the volume number: a hex density is typed.
    empty = os.path.join(a.d, "empty")
    open(empty, "wb").close()
    if os.path.exists(a.log):
        os.unlink(a.log)
    r = ptyrun.run([a.prog, "-it"], [("type device/file name when ready", "/dev/mt0dqic-#2a\r")], timeout=60,
                   cwd=a.d, env=a.env(), stdin=empty)
    T.check_eq((r.status, mode_selects()[-1:]), (0, ["00 00 10 08 2a 00 00 00 00 00 00 00"]),
               "density by a hex code, typed (%r)" % r.err[-200:])
    # A fixed-block drive (limits equal): no MODE SELECT, blocks of its size;
    # a count that is no multiple of it fails with 1106.
    code, out, err = a.run("-o", "-O", "/dev/rmth2", stdin=b"ab\n")
    T.check(code == 0 and not mode_selects() and cdb(a.execs()[3]).startswith("0a 01 00 00 01"),
            "limits equal: fixed 512-byte blocks")
    code, out, err = a.run("-o", "-C", "1000", "-O", "/dev/rmth2", stdin=b"ab\n")
    T.check("Unsupported block size" in err.decode() and code == 1, "fixed blocks and a count of 1000: 1106")
    # Data: written and read back byte for byte; two file marks and a rewind
    # after writing, none with 'n'.
    ms = [wine_member(a.d, "ab"), wine_member(a.d, "big")]
    code, out, err = a.run("-o", "-O", "/dev/rmt0", stdin=b"ab\nbig\n")
    want = F.blocked(F.binary(ms))
    img = image_entries(os.path.join(a.d, "t0.img"))
    T.check_eq(img, [want[i:i + 512] for i in range(0, len(want), 512)] + [None, None],
               "the tape holds the blocks and two file marks")
    T.check_eq([cdb(l)[:2] for l in a.execs()[-2:]], ["10", "01"], "file marks, then a rewind (%s)" % a.lines()[-6:])
    T.check_eq(cdb(a.execs()[-2]), "10 00 00 00 02 00", "two file marks")
    code, out, err = a.run("-itv", "-I", "/dev/rmt0")
    T.check_eq((code, [l.split()[-1] for l in out.decode().splitlines()]), (0, ["ab", "big"]), "read back")
    T.check_eq([cdb(l)[:2] for l in a.execs()][-1:], ["01"], "reading: a rewind, no file marks")
    code, out, err = a.run("-o", "-O", "/dev/nrmt0", stdin=b"ab\n")
    T.check_eq([cdb(l)[:2] for l in a.execs()][-1:], ["10"], "'n': file marks, no rewind")
    # A 10240-byte record read 512 bytes at a time: both warnings, 512 bytes.
    one = F.blocked(F.binary([wine_member(a.d, "ab")]))
    write_image(os.path.join(a.d, "t1.img"), [one + b"\0" * (10240 - len(one)), None])
    code, out, err = a.run("-it", "-I", "/dev/rmt1")
    e = err_lines(err)
    T.check("pakt: warning: attempted to read block of 512 bytes, but got block of 10240" in e and
            "pakt: warning: the rest of the block will be discarded" in e, "a longer block: both warnings (%s)" % e)
    # A file mark at once: the end of the volume.
    write_image(os.path.join(a.d, "t1.img"), [None])
    code, out, err = a.run("-it", "-I", "/dev/rmt1")
    T.check(code == 1 and "Volume 1: 0 blocks\r\nInsert volume #2, hit return" in err.decode(),
            "a file mark at once ends the volume")
    # Reports of failed commands.
    reports = [
        ("status=2", ["pakt: SCSI command aborted by request", "pakt: SCSI cmd a (write)"]),
        ("status=3", ["pakt: SCSI command abort request failed", "pakt: SCSI cmd a (write)"]),
        ("status=0x80", ["pakt: invalid SCSI command", "pakt: SCSI cmd a (write)"]),
        ("status=0x81", ["pakt: invalid host adapter specifed", "pakt: CMD: 2, STATUS: 81, HOST: 1, FLAGS: 17"]),
        ("status=0x82", ["pakt: requested SCSI device not installed", "pakt: CMD: 2, STATUS: 82, HOST: 1, FLAGS: 17"]),
        ("status=0xE0", ["pakt: invalid parameter set in SRB", "pakt: CMD: 2, STATUS: e0, HOST: 1, FLAGS: 17"]),
        ("status=0xE4", ["pakt: ASPI initialization failed", "pakt: CMD: 2, STATUS: e4, HOST: 1, FLAGS: 17"]),
        ("status=0xE5", ["pakt: no ASPI resources currently available", "pakt: CMD: 2, STATUS: e5, HOST: 1, FLAGS: 17"]),
        ("status=0xE6", ["pakt: buffer too big for ASPI to handle", "pakt: CMD: 2, STATUS: e6, HOST: 1, FLAGS: 17"]),
        ("status=0x55", ["pakt: unknown ASPI error: 0x55", "pakt: CMD: 2, STATUS: 55, HOST: 1, FLAGS: 17"]),
        ("status=4 targ=2 key=3 asc=0x30 ascq=3",
         ["pakt: SCSI cmd a (write), error (70 3 30 3): a non_recoverable media error occurred - check media, "
          "cleaning cartridge installed"]),
        ("status=4 targ=2 key=7 asc=0x27 ascq=0",
         ["pakt: SCSI cmd a (write), error (70 7 27 0): protection violation, media is write protected"]),
        ("status=4 targ=2 key=0xd asc=0 ascq=2",
         ["pakt: SCSI cmd a (write), error (70 d 0 2): volume overflow, end of media"]),
        ("status=4 targ=2 key=6 asc=0x77 ascq=7", ["pakt: SCSI cmd a (write), error (70 6 77 7): unit needs attention"]),
        ("status=4 targ=8", ["pakt: SCSI cmd a (write)unit busy"]),
        ("status=4 targ=12", ["pakt: SCSI cmd a (write)unit already reserved"]),
    ]
    for fault, want_lines in reports:
        b = Aspi("aspi-report", ["device 1 0 0 1 image=%D%\\t.img", "adapters 2", "fail 0a " + fault])
        files(b.d, {"ab": b"abc"})
        code, out, err = b.run("-o", "-O", "/dev/rmt0", stdin=b"ab\n")
        e = err_lines(err)
        got = [l for l in e if l.startswith("pakt: ") and ("SCSI" in l or "ASPI" in l or "CMD" in l or "invalid" in l
                                                            or "requested" in l or "buffer" in l or "no ASPI" in l)]
        T.check_eq(got, want_lines, "report for " + fault)
    # No sequential device on the bus: the get-device-type report.
    b = Aspi("aspi-nodev", ["device 0 1 0 5"])
    code, out, err = b.run("-o", "-O", "/dev/rmt0", stdin=b"")
    T.check_eq((code, err_lines(err)[-2:]), (1, ['pakt: ASPI "Get Device Type" operation failed',
                                                 "pakt: /dev/rmt0: File not found."]), "no tape on the bus")
    # Hostile answers: residues beyond the count and negative, short sense,
    # a failed get-device-type.
    for extra, what in (("residue=999999", "a residue beyond the count"), ("residue=-7", "a negative residue"),
                        ("shortsense=1", "short sense")):
        h = Aspi("aspi-hostile", ["device 0 0 0 1 image=%D%\\t.img " + extra])
        write_image(os.path.join(h.d, "t.img"), [b"x" * 100, None])
        code, out, err = h.run("-it", "-I", "/dev/rmt0", timeout=60)
        T.check(code == 1 and err, "%s: a message and status 1 (%s)" % (what, err_lines(err)[-1:]))
    h = Aspi("aspi-hostile", ["device 0 0 0 1 image=%D%\\t.img gdevfail=1"])
    code, out, err = h.run("-it", "-I", "/dev/rmt0")
    T.check_eq((code, err_lines(err)[-1]), (1, "pakt: /dev/rmt0: File not found."), "a failed get-device-type")
    # Inquiry data: a WANGTEK drive moves sense bytes 12-13 to 10-11 (the
    # reports read them from 12-13, so nothing shows): it still works.
    w = Aspi("aspi-wangtek", ["device 0 0 0 1 image=%D%\\t.img vendor=WANGTEK"])
    files(w.d, {"ab": b"abc"})
    code, out, err = w.run("-o", "-O", "/dev/rmt0", stdin=b"ab\n")
    T.check_eq(code, 0, "a WANGTEK drive")
    # Completion at once instead of on the worker thread.
    n = Aspi("aspi-now", ["post now", "device 0 0 0 1 image=%D%\\t.img"])
    files(n.d, {"ab": b"abc"})
    code, out, err = n.run("-o", "-O", "/dev/rmt0", stdin=b"ab\n")
    code2, out, err = n.run("-it", "-I", "/dev/rmt0")
    T.check_eq((code, code2, out), (0, 0, crlf("ab\n")), "completion before SendASPI32Command returns")


def t_aspiwait():
    # Not ready 1, 2 and 23 times: "drive not ready, waiting..." and a wait
    # of 5 s each time (paktsim: the waits logged, not waited for); 24 times:
    # the open fails with errno 23 after 24 tries.
    for count in (1, 2, 23, 24):
        a = Aspi("aspi-wait%d" % count, ["device 0 0 0 1 image=%%D%%\\t.img notready=%d" % count], prog="paktsim")
        files(a.d, {"ab": b"abc"})
        code, out, err = a.run("-o", "-O", "/dev/rmt0", stdin=b"ab\n")
        waits = min(count, 23)
        waited = open(a.simlog).read().splitlines() if os.path.exists(a.simlog) else []
        T.check_eq((code, err_lines(err).count("paktsim: drive not ready, waiting..."), waited),
                   (0 if count < 24 else 1, waits, ["WAIT 5000"] * waits), "not ready %d times" % count)
        T.check_eq(sum(cdb(l).startswith("00") for l in a.execs()), min(count + 1, 24),
                   "test unit ready %d times" % min(count + 1, 24))
        if count == 24:
            T.check_eq(err_lines(err)[-1:], ["paktsim: /dev/rmt0: CRC error."],
                       "not ready 24 times: errno 23")
    # An illegal request to TEST UNIT READY counts as ready.
    a = Aspi("aspi-illegal", ["device 0 0 0 1 image=%D%\\t.img", "fail 00 status=4 targ=2 key=5"])
    files(a.d, {"ab": b"abc"})
    code, out, err = a.run("-o", "-O", "/dev/rmt0", stdin=b"ab\n")
    T.check_eq((code, err_lines(err)), (0, ["1 block"]), "illegal request to test unit ready: ready")
    # Configuration by block limits and what MODE SELECT accepts.
    for limits, want in (("min=1 max=65536", "variable"), ("min=512 max=512", "fixed512"),
                         ("min=512 max=65536", "variable")):
        a = Aspi("aspi-limits", ["device 0 0 0 1 image=%D%\\t.img " + limits])
        files(a.d, {"ab": b"abc"})
        code, out, err = a.run("-o", "-O", "/dev/rmt0", stdin=b"ab\n")
        w = [cdb(l) for l in a.execs() if cdb(l).startswith("0a")]
        T.check_eq((code, w[:1]), (0, ["0a 01 00 00 01 00"] if want == "fixed512" else ["0a 00 00 02 00 00"]),
                   "limits %s: %s" % (limits, want))
    # MODE SELECT of 0 refused, of the minimum accepted: fixed, size set by
    # the first transfer.
    a = Aspi("aspi-min", ["device 0 0 0 1 image=%D%\\t.img min=512 max=65536", "fail 15 status=4 targ=2 key=5 count=1"])
    files(a.d, {"ab": b"abc"})
    code, out, err = a.run("-o", "-C", "1024", "-O", "/dev/rmt0", stdin=b"ab\n")
    params = [l.split("param ")[1] for l in a.lines() if "param" in l]
    T.check_eq((code, params), (0, ["00 00 00 08 00 00 00 00 00 00 02 00", "00 00 00 08 00 00 00 00 00 00 04 00"]),
               "MODE SELECT of the minimum, then of the first transfer's size")


def t_eom():
    # A tape that fills: with and without "valid", the rest of the archive
    # goes to a second tape, asked for with 1137 on the terminal; the tape is
    # changed (its image moved away) before Enter is typed.
    data = bytes((i * 7919) % 251 for i in range(12000))
    for valid in (1, 0):
        a = Aspi("aspi-eom%d" % valid,
                 ["device 0 0 0 1 image=%%D%%\\vol.img capacity=8192 warn=1024 eomvalid=%d" % valid])
        files(a.d, {"data": data})
        names = os.path.join(a.d, "names")
        with open(names, "wb") as f:
            f.write(b"data\n")

        def change_tape():
            shutil.move(os.path.join(a.d, "vol.img"), os.path.join(a.d, "vol1.img"))
            return b"\r"

        r = ptyrun.run([a.prog, "-oyV", "/dev/nrmt0"], [("Insert volume #2, hit return", change_tape)], timeout=60,
                       cwd=a.d, env=a.env(), stdin=names)
        v1 = image_entries(os.path.join(a.d, "vol1.img"))
        v2 = image_entries(os.path.join(a.d, "vol.img"))
        want = F.blocked(F.binary([wine_member(a.d, "data")]))
        T.check_eq((r.status, b"".join(e for e in v1 + v2 if e is not None)), (0, want),
                   "valid=%d: the archive across two tapes (%r)" % (valid, r.err[-300:]))
        T.check_eq((len(v1), v1[-2:], v2[-2:]), (18, [None, None], [None, None]),
                   "valid=%d: 16 blocks on the first, both closed with two marks" % valid)


def t_continued():
    # An archive on standard input that goes on on a tape typed at the 1131
    # prompt: descriptor 0, closed with the first volume and not taken by an
    # ASPI tape, must not become a created file's (as "nothing created").
    a = Aspi("aspi-continued", ["device 0 0 0 1 image=%D%\\t.img"])
    ms = [Member("a", b"A" * 600, mtime=EVEN), Member("b", b"B" * 300, mtime=EVEN), Member("c", b"C" * 5, mtime=EVEN)]
    whole = F.blocked(F.binary(ms))
    part1 = os.path.join(a.d, "part1")
    with open(part1, "wb") as f:
        f.write(whole[:512])
    write_image(os.path.join(a.d, "t.img"), [whole[i:i + 512] for i in range(512, len(whole), 512)] + [None])
    x = os.path.join(a.d, "x")
    os.makedirs(x)
    # (-r: the terminal is open before the first volume ends, so that the
    # prompt does not take descriptor 0 either.)
    steps = [('Rename "a" as', ".\r"), ("type device/file name when ready", "/dev/nrmt0\r"),
             ('Rename "b" as', ".\r"), ('Rename "c" as', ".\r")]
    r = ptyrun.run([a.prog, "-ir"], steps, timeout=60, cwd=x, env=a.env(), stdin=part1)
    T.check_eq((r.status, [read(x, n) for n in "abc"]), (0, [m.data for m in ms]),
               "an archive continued on a tape: every file with its data (%r)" % r.err[-300:])


def paktsim(d, *args, stdin=b"", tape=None, disk=None, win95=False, timeout=120):
    prog = os.path.join(d, "paktsim95.exe" if win95 else "paktsim.exe")
    if not os.path.exists(prog):
        shutil.copy(T.exe("paktsim"), prog)
        if win95:
            subprocess.run([T.WINERUN, "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\paktsim95.exe", "/v",
                            "Version", "/d", "win95", "/f"], capture_output=True)
    log = os.path.join(d, "sim.log")
    if os.path.exists(log):
        os.unlink(log)
    e = env(PAKTSIM_LOG=T.winpath(log))
    if tape is not None:
        e["PAKTSIM_TAPE"] = tape
    if disk is not None:
        e["PAKTSIM_DISK"] = disk
    code, out, err = T.run(prog, *args, stdin=stdin, cwd=d, env=e, timeout=timeout)
    lines = open(log).read().splitlines() if os.path.exists(log) else []
    return code, out, err, lines


def t_nt():
    d = T.scratch("nt")
    files(d, {"ab": b"abc", "cd": b"x" * 3000})
    img = T.winpath(os.path.join(d, "t.img"))
    # Plain pakt: the ASPI message, then the NT tape device Wine lacks.
    code, out, err = T.run(T.exe("pakt"), "-o", "-O", "/dev/rmt0", stdin=b"ab\n", cwd=d, env=env())
    T.check_eq((code, err_lines(err)), (1, ["pakt: unable to initialize ASPI manager, using NT tape support",
                                            "pakt: /dev/rmt0: File not found."]), "no ASPI, no NT tape")
    # The simulator: one file mark after writing, and a rewind.
    code, out, err, log = paktsim(d, "-o", "-O", "/dev/rmt0", stdin=b"ab\ncd\n", tape="image=" + img)
    T.check_eq(code, 0, "paktsim -o (%s)" % err_lines(err))
    T.check_eq(log[:4], ["OPEN //./tape0", "GETDRIVE", "GETMEDIA", "SETBLOCK 512"], "open: drive, media, block size")
    T.check_eq(log[-3:], ["MARK 1 1", "POSITION 0 0", "CLOSE"], "one file mark, then a rewind")
    entries = image_entries(os.path.join(d, "t.img"))
    want = F.blocked(F.binary([wine_member(d, "ab"), wine_member(d, "cd")]))
    T.check_eq((b"".join(e for e in entries if e is not None), entries[-1]), (want, None), "blocks and the mark")
    code, out, err, log = paktsim(d, "-it", "-I", "/dev/rmt0", tape="image=" + img)
    T.check_eq((code, out), (0, crlf("ab\ncd\n")), "read back")
    T.check("MARK" not in "".join(log), "no mark after reading")
    # The unit digit names the device; 'n' keeps the place.
    code, out, err, log = paktsim(d, "-o", "-O", "/dev/nmt3", stdin=b"ab\n", tape="image=" + img)
    T.check_eq((log[0], log[-2:]), ("OPEN //./tape3", ["MARK 1 1", "CLOSE"]), "nmt3: unit 3, no rewind")
    for bad in ("/dev/rmt0b", "/dev/rmtx", "/dev/rmt12"):
        code, out, err, log = paktsim(d, "-o", "-O", bad, stdin=b"ab\n", tape="image=" + img)
        T.check_eq((code, log), (1, []), "%s refused by the NT name rule" % bad)
    # Mark types from the drive's high feature flags.
    for marks, want in (("0", []), ("2", ["MARK 2 1"]), ("3", ["MARK 3 1"])):
        code, out, err, log = paktsim(d, "-o", "-O", "/dev/rmt0", stdin=b"ab\n", tape="image=%s marks=%s" % (img, marks))
        T.check_eq([l for l in log if l.startswith("MARK")], want, "marks=%s" % marks)
    # Block sizes: set before the first transfer and when the count changes;
    # never for a drive of one block size; a refusal is only a warning.
    code, out, err, log = paktsim(d, "-o", "-C", "1024", "-O", "/dev/rmt0", stdin=b"ab\n", tape="image=" + img)
    T.check_eq([l for l in log if l.startswith("SETBLOCK")], ["SETBLOCK 1024"], "block size 1024")
    code, out, err, log = paktsim(d, "-o", "-O", "/dev/rmt0", stdin=b"ab\n", tape="image=%s min=512 max=512" % img)
    T.check_eq([l for l in log if l.startswith("SETBLOCK")], [], "a fixed drive's size is never set")
    code, out, err, log = paktsim(d, "-o", "-O", "/dev/rmt0", stdin=b"ab\n", tape="image=%s setfail=1" % img)
    T.check(code == 0 and any(l.startswith("warning: failed to set blocksize: ") for l in err_lines(err)),
            "a refused block size: the warning (%s)" % err_lines(err))
    # A file mark read first is the end of the volume (1101 as 0).
    write_image(os.path.join(d, "t.img"), [None])
    code, out, err, log = paktsim(d, "-it", "-I", "/dev/rmt0", tape="image=" + img)
    T.check(code == 1 and "READ 512 -> filemark" in log and "Insert volume #2" in err.decode(),
            "a file mark: the end of the volume (%s)" % err_lines(err))
    # Not ready once and 23 times: the message and a wait of 5 s each time,
    # then the open; 24 times: the open fails with errno 21.
    for count in (1, 23, 24):
        code, out, err, log = paktsim(d, "-o", "-O", "/dev/rmt0", stdin=b"ab\n",
                                      tape="image=%s notready=%d" % (img, count))
        waits = min(count, 23)
        T.check_eq((code, err_lines(err).count("Drive not ready, waiting..."), log.count("WAIT 5000"),
                    log.count("GETMEDIA not ready")), (0 if count < 24 else 1, waits, waits, count),
                   "not ready %d times" % count)
        if count == 24:
            T.check_eq(err_lines(err)[-1:], ["paktsim: /dev/rmt0: Not ready."],
                       "not ready 24 times: errno 21")
    # Transfers of up to 64 KB never hand the drive a buffer that crosses a
    # 64 KB boundary (the bounce buffer, aligned, takes them); longer ones
    # go from the caller's buffer. The data read back either way.
    files(d, {"big": bytes((i * 31) % 253 for i in range(300000))})
    for size, kinds in (("64k", {"aligned"}), ("100000", {"crossing"})):
        code, out, err, log = paktsim(d, "-o", "-C", size, "-O", "/dev/rmt0", stdin=b"big\n", tape="image=" + img)
        wrote = {l.split()[2] for l in log if l.startswith("BUFFER")}
        code2, out, err, log = paktsim(d, "-i", "-C", size, "-I", "/dev/rmt0", "-t", tape="image=" + img)
        read_ = {l.split()[2] for l in log if l.startswith("BUFFER")}
        entries = image_entries(os.path.join(d, "t.img"))
        want = F.blocked(F.binary([wine_member(d, "big")]), 65536 if size == "64k" else 100000)
        T.check_eq((code, code2, wrote, read_, out, b"".join(e for e in entries if e is not None)),
                   (0, 0, kinds, kinds, crlf("big\n"), want), "-C %s: buffers %s" % (size, kinds))
    # Write protected, and a tape that fills (1100): the next volume.
    code, out, err, log = paktsim(d, "-o", "-O", "/dev/rmt0", stdin=b"ab\n", tape="image=%s protect=1" % img)
    T.check(code == 1 and "write error on file \"/dev/rmt0\": Write protected." in err.decode(), "write protected (%s)" % err_lines(err))
    # No ASPI with the missing entry: the stand-in without SendASPI32Command.
    m = Aspi("aspi-missing", ["device 0 0 0 1 image=%D%\\t.img"], dll_dir=MISSING_DIR)
    code, out, err = m.run("-o", "-O", "/dev/rmt0", stdin=b"")
    T.check_eq(err_lines(err)[:1], ["pakt: unable to initialize ASPI manager, using NT tape support"],
               "a DLL without SendASPI32Command is not used")
    # A DLL planted in the current directory is not loaded.
    p = Aspi("aspi-planted", ["device 0 0 0 1 image=%D%\\t.img"])
    os.unlink(p.prog)
    code, out, err = T.run(T.exe("pakt"), "-o", "-O", "/dev/rmt0", stdin=b"", cwd=p.d, env=p.env())
    T.check_eq((err_lines(err)[:1], p.lines()), (["pakt: unable to initialize ASPI manager, using NT tape support"], []),
               "the DLL in the current directory is not loaded")


def t_interrupt():
    a = Aspi("aspi-int", ["device 0 0 0 1 image=%D%\\t.img"])
    files(a.d, {"f%d" % i: bytes([i]) * 4000 for i in range(40)})
    p = subprocess.Popen([T.WINERUN, a.prog, "-o", "-O", "/dev/nrmt0"], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=a.d, env=dict(os.environ, **a.env()))
    for i in range(10):
        p.stdin.write(b"f%d\n" % i)
    p.stdin.flush()
    deadline = time.time() + 30
    while time.time() < deadline and len([e for e in image_entries(os.path.join(a.d, "t.img")) if e]) < 20:
        time.sleep(0.1)
    p.send_signal(signal.SIGINT)
    try:
        p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    entries = image_entries(os.path.join(a.d, "t.img"))
    T.check_eq((p.returncode, entries[-2:]), (1, [None, None]), "Ctrl-C: the tape closed with its marks, status 1")
    try:
        p.stdin.close()
    except OSError:
        pass


def t_raw():
    d = T.scratch("raw")
    files(d, {"ab": b"abc", "big": bytes(range(256)) * 20})
    want = F.blocked(F.binary([wine_member(d, "ab"), wine_member(d, "big")]))
    dosdev = os.path.join(T.BUILD, "wineprefix", "dosdevices")
    link = os.path.join(dosdev, "x::")
    link2 = os.path.join(dosdev, "x:")
    if os.path.lexists(link) or os.path.lexists(link2):
        print("the prefix has an x: already: skipped")
        return
    try:
        # NT: "\\.\X:" on an image file: written and read back.
        with open(os.path.join(d, "disk.img"), "wb") as f:
            f.write(b"\0" * 65536)
        os.symlink(os.path.join(d, "disk.img"), link)
        code, out, err = T.run(T.exe("pakt"), "-o", "-O", "x:", stdin=b"ab\nbig\n", cwd=d, env=env())
        T.check_eq((code, open(os.path.join(d, "disk.img"), "rb").read()[:len(want)]), (0, want), "NT: written to x:")
        code, out, err = T.run(T.exe("pakt"), "-it", "-I", "x:", cwd=d, env=env())
        T.check_eq((code, out), (0, crlf("ab\nbig\n")), "NT: read from x:")
        code, out, err = T.run(T.exe("pakt"), "-o", "-C", "1000", "-O", "x:", stdin=b"ab\n", cwd=d, env=env())
        T.check(code == 1 and "Unsupported block size" in err.decode(), "NT: blocks of 1000 refused (1106)")
        # The end of the image is the end of the volume.
        with open(os.path.join(d, "disk.img"), "wb") as f:
            f.write(want[:1024])
        code, out, err = T.run(T.exe("pakt"), "-it", "-I", "x:", cwd=d, env=env())
        T.check(code == 1 and "Volume 1: 2 blocks\r\nInsert volume #2" in err.decode(), "NT: the image's end ends the volume")
        # /dev/full: writes fail (112): 260 and the next volume.
        os.unlink(link)
        os.symlink("/dev/full", link)
        code, out, err = T.run(T.exe("pakt"), "-o", "-O", "x:", stdin=b"ab\n", cwd=d, env=env())
        e = err.decode()
        T.check(code == 1 and 'pakt: write error on file "x:": Disk full.' in e and "Insert volume #2" in e,
                "NT: /dev/full (%r)" % e[-300:])
        os.unlink(link)
        # Windows 95 for real: Wine's VWIN32 locks the volume and moves sectors.
        os.makedirs(os.path.join(d, "xdir"))
        os.symlink(os.path.join(d, "xdir"), link2)
        with open(os.path.join(d, "disk.img"), "wb") as f:
            f.write(b"\0" * 65536)
        os.symlink(os.path.join(d, "disk.img"), link)
        p95 = os.path.join(d, "pakt95.exe")
        shutil.copy(T.exe("pakt"), p95)
        subprocess.run([T.WINERUN, "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\pakt95.exe", "/v", "Version",
                        "/d", "win95", "/f"], capture_output=True)
        code, out, err = T.run(p95, "-o", "-O", "x:", stdin=b"ab\nbig\n", cwd=d, env=env())
        T.check_eq((code, open(os.path.join(d, "disk.img"), "rb").read()[:len(want)]), (0, want),
                   "Windows 95: written through VWIN32 (%s)" % err_lines(err))
        code, out, err = T.run(p95, "-it", "-I", "x:", cwd=d, env=env())
        T.check_eq((code, out), (0, crlf("ab\nbig\n")), "Windows 95: read through VWIN32")
        code, out, err = T.run(p95, "-o", "-O", "/dev/rmt0", stdin=b"", cwd=d, env=env())
        T.check_eq(err_lines(err)[:2], ["pakt95: unable to initialize ASPI manager", "pakt95: /dev/rmt0: File not found."],
                   "Windows 95 without ASPI: no tape")
    finally:
        for l in (link, link2):
            if os.path.lexists(l):
                os.unlink(l)
    # Through the seam: a write fault ends the first volume mid-archive, the
    # rest goes on the next; then both read back.
    disk = "image=%s sectors=100 writefault=3" % T.winpath(os.path.join(d, "vol#.img"))
    big = {"b%d" % i: bytes([i]) * 700 for i in range(6)}
    files(d, big)
    names = "".join(n + "\n" for n in sorted(big)).encode()
    code, out, err, log = paktsim(d, "-oyV", "x:", stdin=names, disk=disk, win95=True)
    T.check("WRITESECT 23 3 1 fault" in log and "Insert volume #2, hit return" in err.decode(),
            "a write fault at sector 3 ends the volume (%s)" % log[-5:])
    # The second volume's question needs a terminal: answered on a pty.
    w95 = os.path.join(d, "paktsim95.exe")
    names_file = os.path.join(d, "names")
    with open(names_file, "wb") as f:
        f.write(names)
    for v in ("vol1.img", "vol2.img"):
        if os.path.exists(os.path.join(d, v)):
            os.unlink(os.path.join(d, v))
    r = ptyrun.run([w95, "-oyV", "x:"], [("Insert volume #2, hit return", "\r")], timeout=60, cwd=d,
                   env=env(PAKTSIM_DISK=disk, PAKTSIM_LOG=T.winpath(os.path.join(d, "sim.log"))), stdin=names_file)
    v1 = open(os.path.join(d, "vol1.img"), "rb").read() if os.path.exists(os.path.join(d, "vol1.img")) else b""
    v2 = open(os.path.join(d, "vol2.img"), "rb").read() if os.path.exists(os.path.join(d, "vol2.img")) else b""
    allwant = F.blocked(F.binary([wine_member(d, n) for n in sorted(big)]))
    T.check_eq((r.status, len(v1), v1 + v2[:len(allwant) - len(v1)]), (0, 1536, allwant),
               "the archive across two volumes (%r)" % r.err[-300:])


if __name__ == "__main__":
    setup_root()
    sys.exit(T.main({"aspi": t_aspi, "aspiwait": t_aspiwait, "eom": t_eom, "nt": t_nt, "continued": t_continued, "interrupt": t_interrupt,
                     "raw": t_raw}))
