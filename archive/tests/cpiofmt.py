"""Archive layouts of the tests, written from the format tables: the binary
header in both byte orders (with the -H word), odc, newc and crc. Used to
make fixture archives and to state what pakt must write byte for byte."""
import struct
from dataclasses import dataclass, field

TRAILER = "TRAILER!!!"


@dataclass
class Member:
    name: str
    data: bytes = b""
    mode: int = 0o100644
    dev: int = 0
    ino: int = 0
    uid: int = 0
    gid: int = 0
    nlink: int = 1
    rdev: int = 0
    mtime: int = 0
    size: int = None          # the stored size, when it should differ from the data
    namesize: int = None      # the stored namesize, when it should differ
    rawname: bytes = None     # the stored name bytes, when they should differ
    devmajor: int = 0
    devminor: int = 0
    check: int = None         # crc: the stored sum, when it should differ

    def filesize(self):
        return len(self.data) if self.size is None else self.size

    def namebytes(self):
        return self.rawname if self.rawname is not None else self.name.encode("latin-1") + b"\0"

    def nsize(self):
        return len(self.namebytes()) if self.namesize is None else self.namesize


def trailer(last=None):
    """The trailer pakt writes: the last member's dev, ino, uid, gid, nlink
    and mtime, mode 0, size 0."""
    if last is None:
        return Member(TRAILER, mode=0, nlink=0)
    return Member(TRAILER, mode=0, dev=last.dev, ino=last.ino, uid=last.uid, gid=last.gid,
                  nlink=last.nlink, mtime=last.mtime)


def _u16(v, order):
    return struct.pack(">H" if order == "be" else "<H", v & 0xFFFF)


def _u32(v, order):
    v &= 0xFFFFFFFF
    if order == "be":
        return struct.pack(">I", v)
    # 16-bit units least significant byte first, the high unit first
    return struct.pack("<HH", v >> 16, v & 0xFFFF)


def binary(members, order="be", extra_word=False, with_trailer=True):
    out = bytearray()
    ms = list(members) + ([trailer(members[-1] if members else None)] if with_trailer else [])
    for m in ms:
        h = _u16(0x71C7, order) + _u16(m.dev, order) + _u16(m.ino, order) + _u16(m.mode, order)
        h += _u16(m.uid, order) + _u16(m.gid, order) + _u16(m.nlink, order) + _u16(m.rdev, order)
        h += _u32(m.mtime, order) + _u16(m.nsize(), order)
        if extra_word:
            h += b"\0\0"
        h += _u32(m.filesize(), order)
        out += h + m.namebytes()
        if m.nsize() & 1:
            out += b"\0"
        if m.name == TRAILER:
            break
        out += m.data
        if len(m.data) & 1:
            out += b"\0"
    return bytes(out)


def odc(members, with_trailer=True):
    out = bytearray()
    ms = list(members) + ([trailer(members[-1] if members else None)] if with_trailer else [])
    for m in ms:
        out += (b"%06o%06o%06o%06o%06o%06o%06o%06o%011o%06o%011o" % (
            0o70707, m.dev & 0x3FFFF, m.ino & 0xFFFF, m.mode & 0x3FFFF, m.uid, m.gid, m.nlink & 0x3FFFF,
            m.rdev, m.mtime, m.nsize() & 0x3FFFF, m.filesize()))
        out += m.namebytes()
        if m.name == TRAILER:
            break
        out += m.data
    return bytes(out)


def newc(members, crc=False, with_trailer=True):
    out = bytearray()
    ms = list(members) + ([Member(TRAILER, mode=0)] if with_trailer else [])
    for m in ms:
        check = (sum(m.data) & 0xFFFFFFFF if crc else 0) if m.check is None else m.check
        out += b"%06o" % (0o70702 if crc else 0o70701)
        out += b"".join(b"%08x" % (v & 0xFFFFFFFF) for v in (
            m.ino, m.mode, m.uid, m.gid, m.nlink, m.mtime, m.filesize(), m.devmajor, m.devminor,
            m.rdev >> 8, m.rdev & 0xFF, m.nsize(), check))
        out += m.namebytes()
        out += b"\0" * ((4 - (m.nsize() + 2) % 4) % 4)
        out += m.data
        out += b"\0" * ((4 - len(m.data) % 4) % 4)
    return bytes(out)


def blocked(data, size=512):
    """The archive stream padded with zeros to whole blocks."""
    return data + b"\0" * (-len(data) % size)
