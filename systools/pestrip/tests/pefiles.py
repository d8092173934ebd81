#!/usr/bin/env python3
"""pestrip over minimal PE32 files written here with chosen section tables,
alignments and appended data, compared field by field and byte by byte; each
malformed kind must leave its file and the files after it untouched. Last, a
mingw program built with -g (and a copy whose first debug section is renamed
.debug) must still run under Wine after stripping.

  pefiles.py BINDIR CXX
"""
import os, shutil, struct, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import WINERUN as winerun, done, expect, problems, scratch

bindir, cxx = os.path.abspath(sys.argv[1]), sys.argv[2]
here = scratch("pefiles")


def pe(sections, align=0x1000, falign=0x200, tail=b"", sym=None, debugdir=(0, 0),
       lfanew=64, magic=0x10B, optsize=224, nsect=None, image=None, cut_at=None):
    """A PE32 image. sections: (name, vaddr, vsize, rawptr, rawsize); raw data
    are filled with a byte per section. sym: (offset, count, strings) of a
    COFF symbol table placed at offset."""
    n = len(sections) if nsect is None else nsect
    hdr_end = lfanew + 4 + 20 + optsize + 40 * len(sections)
    size_headers = (hdr_end + falign - 1) // falign * falign
    if image is None:
        last = sections[-1] if sections else None
        image = ((last[1] + last[2] + align - 1) // align * align) if last else size_headers
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 60, lfanew & 0xFFFFFFFF)
    symptr, nsyms = (sym[0], sym[1]) if sym else (0, 0)
    fh = struct.pack("<HHIIIHH", 0x14C, n, 0, symptr, nsyms, optsize, 0x102)
    opt = bytearray(optsize)
    struct.pack_into("<H", opt, 0, magic)
    struct.pack_into("<I", opt, 32, align)
    struct.pack_into("<I", opt, 36, falign)
    struct.pack_into("<I", opt, 56, image)
    struct.pack_into("<I", opt, 60, size_headers)
    if optsize >= 224:
        struct.pack_into("<I", opt, 92, 16)
        struct.pack_into("<II", opt, 96 + 6 * 8, *debugdir)
    body = bytearray(dos) + bytearray(max(0, lfanew - 64)) + b"PE\0\0" + fh + opt
    for name, va, vs, rp, rs in sections:
        body += struct.pack("<8sIIIIIIHHI", name.encode(), vs, va, rs, rp, 0, 0, 0, 0, 0x40000040)
    end = max([rp + rs for _, _, _, rp, rs in sections if rs] + [len(body)])
    data = bytearray(max(end, size_headers if sections else len(body)))
    data[:len(body)] = body
    for i, (name, va, vs, rp, rs) in enumerate(sections):
        if rs:
            data[rp:rp + rs] = bytes([0x41 + i]) * rs
    if sym:
        off, count, strings = sym
        if len(data) < off:
            data += bytearray(off - len(data))
        blob = b"\x53" * (18 * count) + struct.pack("<I", 4 + len(strings)) + strings
        data[off:off + len(blob)] = blob
    data += tail
    return bytes(data[:cut_at] if cut_at is not None else data)


def f16(d, o): return struct.unpack_from("<H", d, o)[0]
def f32(d, o): return struct.unpack_from("<I", d, o)[0]


def fields(d):
    o = f32(d, 60)
    return {"nsect": f16(d, o + 6), "symptr": f32(d, o + 12), "nsyms": f32(d, o + 16),
            "image": f32(d, o + 24 + 56), "debugdir": (f32(d, o + 24 + 144), f32(d, o + 24 + 148)),
            "size": len(d)}


def run(*names, cwd=here):
    r = subprocess.run([winerun, os.path.join(bindir, "pestrip.exe")] + list(names),
                       capture_output=True, cwd=cwd, timeout=120)
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)


def read(name):
    with open(os.path.join(here, name), "rb") as f:
        return f.read()




std = [(".text", 0x1000, 0x1800, 0x400, 0x1800), (".data", 0x3000, 0x300, 0x1C00, 0x400),
       (".debug", 0x4000, 0x2100, 0x2000, 0x2200), (".reloc", 0x7000, 0x80, 0x4200, 0x200)]

# The Part's case: .debug and .reloc go, the image shrinks by both raw sizes
# rounded to the alignment, the file ends where .debug's data began.
good = pe(std, debugdir=(0x4010, 0x1C))
write("std.exe", good)
write("std2.exe", good)
status, out, err = run("std.exe", "std2.exe")
expect("std: status and output", (status, out, err), (0, "", ""))
for n in ("std.exe", "std2.exe"):
    d = read(n)
    expect(f"{n}: fields", fields(d), {"nsect": 2, "symptr": 0, "nsyms": 0, "image": 0x4000 - 0x0,
                                      "debugdir": (0, 0), "size": 0x2000})
    expect(f"{n}: Part's image size", fields(d)["image"], fields(good)["image"] - 0x3000 - 0x1000)
    # Everything but the two header fields and the debug directory is as it was.
    o = 64 + 24
    masked = bytearray(d)
    orig = bytearray(good[:0x2000])
    for off, ln in ((64 + 6, 2), (o + 56, 4), (o + 144, 8)):
        masked[off:off + ln] = orig[off:off + ln] = bytes(ln)
    expect(f"{n}: other bytes", bytes(masked) == bytes(orig), True)

# A debug directory outside the dropped sections stays.
write("dir.exe", pe(std, debugdir=(0x3010, 0x1C)))
run("dir.exe")
expect("kept debug directory", fields(read("dir.exe"))["debugdir"], (0x3010, 0x1C))

# A kept section stored after .debug's data keeps its data.
late = [(".text", 0x1000, 0x200, 0x1000, 0x200), (".debug", 0x2000, 0x400, 0x400, 0x400),
        (".junk", 0x3000, 0x200, 0x800, 0x200)]
write("late.exe", pe(late))
run("late.exe")
expect("kept data after .debug", fields(read("late.exe")), {"nsect": 1, "symptr": 0, "nsyms": 0, "image": 0x2000,
                                                           "debugdir": (0, 0), "size": 0x1200})

# .debug first: no section left; the cut never reaches into the headers.
write("first.exe", pe([(".debug", 0x1000, 0x200, 0, 0), (".text", 0x2000, 0x200, 0x400, 0x200)]))
run("first.exe")
f = fields(read("first.exe"))
expect("debug first", (f["nsect"], f["image"], f["size"] >= 64 + 24 + 224 + 80), (0, 0x1000, True))

# A symbol table after the data is cut, with its string table; with .debug
# present a symbol table past the cut is forgotten too.
noDebug = [(".text", 0x1000, 0x200, 0x400, 0x200), (".data", 0x2000, 0x200, 0x600, 0x200)]
write("sym.exe", pe(noDebug, sym=(0x800, 10, b"long_name\0")))
status, out, err = run("sym.exe")
expect("symbols: status", (status, err), (0, ""))
expect("symbols cut", fields(read("sym.exe")), {"nsect": 2, "symptr": 0, "nsyms": 0, "image": 0x3000,
                                               "debugdir": (0, 0), "size": 0x800})
write("symdbg.exe", pe(std, sym=(0x4400, 3, b"")))
run("symdbg.exe")
expect("symbols with .debug", fields(read("symdbg.exe"))["symptr"], 0)

# Files that keep everything: an overlay after the data (an installer or a
# bound program), data after the symbol table, a last section without raw
# data, and a symbol table before section data.
keep = {
    "overlay.exe": pe(noDebug, tail=b"#!bound program\n" * 40),
    "symoverlay.exe": pe(noDebug, sym=(0x800, 2, b""), tail=b"appended"),
    "bss.exe": pe(noDebug + [(".bss", 0x3000, 0x400, 0, 0)]),
    "symfirst.exe": pe([(".text", 0x1000, 0x200, 0x600, 0x200)], sym=(0x400, 1, b"")),
}
# A symbol-table pointer into an overlay whose count, or whose string
# table's length, reaches past the end of the file: no table to cut there.
def symbols_at(d, ptr, count, strlen_at=None, strlen=0):
    d = bytearray(d)
    struct.pack_into("<II", d, 64 + 4 + 8, ptr, count)
    if strlen_at is not None:
        struct.pack_into("<I", d, strlen_at, strlen)
    return bytes(d)
keep["symbogus.exe"] = symbols_at(pe(noDebug, tail=b"overlay!" * 100), 0x800, 0x10000000)
keep["strbogus.exe"] = symbols_at(pe(noDebug, sym=(0x800, 2, b"ab\0")), 0x800, 2, 0x800 + 36, 0xFFFFFF00)
for n, d in keep.items():
    write(n, d)
status, out, err = run(*keep)
expect("kept files: status", (status, err), (0, ""))
for n, d in keep.items():
    expect(f"{n} unchanged", read(n) == d, True)

# Malformed files: each is reported, stops the run with status 1 and is left
# as it was, as is the good file after it.
bad = {
    "text.txt": (b"just some text\n" * 10, "not an executable"),
    "short.exe": (b"MZ\x90\0", "not an executable"),
    "zerooff.exe": (pe(noDebug, lfanew=64)[:60] + b"\0\0\0\0" + pe(noDebug)[64:], "not an executable"),
    "faroff.exe": (pe(noDebug)[:60] + struct.pack("<I", 0x100000) + pe(noDebug)[64:], "Not a PE file"),
    "wrapoff.exe": (pe(noDebug)[:60] + struct.pack("<I", 0xFFFFFFF0) + pe(noDebug)[64:], "Not a PE file"),
    "badsig.exe": (pe(noDebug).replace(b"PE\0\0", b"PX\0\0", 1), "Not a PE file"),
    "shortfh.exe": (pe(noDebug)[:64 + 4 + 10], "Not a PE file"),
    "shortopt.exe": (pe(noDebug)[:64 + 24 + 100], "missing optional header!"),
    "pe32plus.exe": (pe(noDebug, magic=0x20B, optsize=240), "missing optional header!"),
    "magic.exe": (pe(noDebug, magic=0x20B), "missing optional header!"),
    "smallopt.exe": (pe(noDebug, optsize=96), "missing optional header!"),
    "align0.exe": (pe(std, align=0, image=0x8000), "Corrupt header"),
    "pastend.exe": (pe(noDebug, cut_at=0x700), "Corrupt header"),
    "bigptr.exe": (pe([(".text", 0x1000, 0x200, 0xFFFFFF00, 0x200)], cut_at=0x400), "Corrupt header"),
    "table.exe": (pe(noDebug, nsect=65535), "Corrupt header"),
    "cutpast.exe": (pe([(".text", 0x1000, 0x200, 0x400, 0x200), (".debug", 0x2000, 0x200, 0x9000, 0)]),
                    "Corrupt header"),
}
for n, (d, msg) in bad.items():
    write(n, d)
    write("after.exe", good)
    status, out, err = run(n, "after.exe")
    expect(f"{n}: result", (status, out, err), (1, "", f"pestrip: {n}: {msg}\r\n"))
    expect(f"{n}: unchanged", read(n) == d, True)
    expect(f"{n}: next file untouched", read("after.exe") == good, True)

# A file that cannot be opened for writing (a missing one, a directory) is
# reported and the next one is processed. (Tests run as root here, for whom
# a read-only file opens anyway.)
os.makedirs(os.path.join(here, "adir.exe"))
write("next.exe", good)
status, out, err = run("missing.exe", "adir.exe", "next.exe")
expect("open failures: status", status, 1)
lines = err.split("\r\n")
expect("open failures: reports", [l.split(":")[0] for l in lines], ["missing.exe", "adir.exe", ""])
expect("file after the failures stripped", len(read("next.exe")), 0x2000)

status, out, err = run()
expect("usage", (status, out, err), (2, "", "Usage: pestrip file [file...]\r\n"))

# A real program built with -g: its symbol table goes; a copy whose first
# debug section is named .debug loses every debug section. Both still run.
gcc = cxx.replace("g++", "gcc")
objcopy = cxx.replace("g++", "objcopy")
src = os.path.join(here, "hello.c")
with open(src, "w") as f:
    f.write('#include <stdio.h>\nint main(void) { puts("hello after pestrip"); return 3; }\n')
subprocess.run([gcc, "-g", "-O0", "-o", os.path.join(here, "hello.exe"), src], check=True)
subprocess.run([objcopy, "--rename-section", ".debug_aranges=.debug", os.path.join(here, "hello.exe"),
                os.path.join(here, "hellodbg.exe")], check=True)
before = {n: len(read(n)) for n in ("hello.exe", "hellodbg.exe")}
status, out, err = run("hello.exe", "hellodbg.exe")
expect("mingw programs: status", (status, err), (0, ""))
for n in ("hello.exe", "hellodbg.exe"):
    d = read(n)
    if not len(d) < before[n]:
        problems.append(f"{n}: not smaller ({len(d)} of {before[n]})")
    r = subprocess.run([winerun, os.path.join(here, n)], capture_output=True, timeout=60)
    expect(f"{n} runs", (r.returncode, r.stdout), (3, b"hello after pestrip\r\n"))
f = fields(read("hellodbg.exe"))
expect("no debug section left", f["symptr"], 0)

done("pestrip", lambda: shutil.rmtree(here, ignore_errors=True))
