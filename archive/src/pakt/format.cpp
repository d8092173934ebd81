// Archive formats: the probe, member headers in the binary, odc, newc and
// crc layouts, byte order of the binary header, and the mode conversions.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "pakt.h"

namespace {
// Converts between member_header fields and the archive's bytes, with the padding that follows
// names and bodies. byteorder_setup must run before a binary header is handled, since byteswap and
// halfswap steer hdr_u16 and hdr_u32 for reading and writing alike. For reading,
// probe_archive_format sets read_format, read_member_header then fills the shared hdr and
// name_buf, and read_member_data must consume the body before the next header is read. For
// writing, write_member picks the layout from opt.format and emits header, name and body in one
// call.
bool byteswap, halfswap;
// Holds one header at a time: read_member_header hands out its address, and the next call
// overwrites it.
member_header hdr;
int read_format;      // the format being read (the probe's result)

const char kTrailer[] = "TRAILER!!!";

inline unsigned short swap16(unsigned v) { return (unsigned short)(((v & 0xFF) << 8) | ((v >> 8) & 0xFF)); }

unsigned hdr_u16(unsigned v) { return byteswap ? swap16(v) : v & 0xFFFF; }

// Applying this twice gives back the value, so get32 and put32 share it. With both flags set,
// 0x12345678 becomes 0x78563412, which a little-endian machine stores as 12 34 56 78; with
// halfswap alone it becomes 0x56781234, stored as 34 12 78 56.
unsigned hdr_u32(unsigned v) {
  unsigned lo = v & 0xFFFF, hi = v >> 16;
  if (byteswap) {
    lo = swap16(lo);
    hi = swap16(hi);
  }
  return halfswap ? (lo << 16 | hi) : (hi << 16 | lo);
}

void put16(unsigned char *&p, unsigned v) {
  unsigned short h = (unsigned short)hdr_u16(v);
  memcpy(p, &h, 2);
  p += 2;
}

void put32(unsigned char *&p, unsigned v) {
  unsigned w = hdr_u32(v);
  memcpy(p, &w, 4);
  p += 4;
}

unsigned get16(const unsigned char *&p) {
  unsigned short h;
  memcpy(&h, p, 2);
  p += 2;
  return hdr_u16(h);
}

unsigned get32(const unsigned char *&p) {
  unsigned w;
  memcpy(&w, p, 4);
  p += 4;
  return hdr_u32(w);
}

// n bytes of the archive: 1, 0 when the stream ended (-z), -1 on an error.
int arc_get(void *buf, unsigned n) {
  int r = archive_read(buf, n);
  if (r < 0) return -1;
  return r == 0 ? 0 : 1;
}

// Reads and drops n bytes: 0, or -1 (the end counts as an error here).
int arc_skip(unsigned n) {
  // Padding is at most three bytes, so one pass normally does it.
  unsigned char b[4];
  while (n) {
    unsigned k = n < sizeof b ? n : sizeof b;
    int r = arc_get(b, k);
    if (r <= 0) {
      if (r == 0) archive_premature_end();
      return -1;
    }
    n -= k;
  }
  return 0;
}

// Accepts FIFOs, character and block devices, directories and regular files; symbolic links
// (0xA000) pass only when reading.
bool header_type_ok(unsigned t, bool reading) {
  switch (t) {
  case 0x1000: case 0x2000: case 0x4000: case 0x6000: case 0x8000: return true;
  case 0xA000: return reading;
  default: return false;
  }
}

int bad_magic() {
  fprintf(stderr, m_strmsg("1158##%s: bad magic number in archive\n"), m_progname);
  return -1;
}

int bad_format() {
  fprintf(stderr, msg(1164, "%s: bad format in header\n"), m_progname);
  return -1;
}
}  // namespace

// Sets the flags so that binary headers come out high byte first. A little-endian machine stores 1
// as 01 00 00 00, which sets both flags; a big-endian one sets neither. The flags are only ever
// set here, so a second call would undo an earlier toggle_byteswap.
void byteorder_setup() {
  unsigned one = 1;
  const unsigned char *b = (const unsigned char *)&one;
  if (b[0] | b[1]) {
    halfswap = true;
    if (b[1] == 0) byteswap = true;
  } else if (b[3] == 0) {
    byteswap = true;
  }
}

void toggle_byteswap() { byteswap = !byteswap; }

// An unsupported type is reported and becomes 0xF000, which matches no real type, so write_member
// gives that member no data.
unsigned mode_to_header(unsigned mode, const char *name) {
  if (header_type_ok(mode & 0xF000, false)) return mode & 0xFFFF;
  fprintf(stderr, msg(1159, "%s: unsupported file mode %o\n"), name, mode);
  return 0xF000;
}

unsigned check_header_mode(unsigned mode, const char *name) {
  if (header_type_ok(mode & 0xF000, true)) return mode;
  fprintf(stderr, msg(1160, "%s: Unknown mode field %o\n"), name, mode);
  return 0xF000;
}

// Keeps the permission, set-id and sticky bits and drops the file type.
unsigned header_to_mode(unsigned mode) { return mode & 0xFFF; }

// Returns 0 with the format set, 1 on a read error and -1 when the stream is already at its end.
// The one-byte read makes the buffer fill; unreading it leaves the whole header for
// read_member_header.
int probe_archive_format() {
  unsigned char c;
  int r = archive_read(&c, 1);
  if (r < 0) return 1;
  if (r == 0) return -1;
  archive_unread(1);
  const unsigned char *b;
  unsigned len;
  archive_peek(&b, &len);
  // 0x71C7 is octal 070707. Both byte orders count as binary here; read_member_header settles
  // which one it is.
  if (len >= 2 && ((b[0] << 8 | b[1]) == 0x71C7 || (b[0] << 8 | b[1]) == 0xC771))
    read_format = kFmtBinary;
  else if (len >= 6 && memcmp(b, "070707", 6) == 0)
    read_format = kFmtOdc;
  else if (len >= 6 && (memcmp(b, "070701", 6) == 0 || memcmp(b, "070702", 6) == 0))
    read_format = kFmtNewc;
  else if (len >= 263 && memcmp(b + 257, "ustar", 6) == 0)
    read_format = kFmtUstar;
  else
    read_format = kFmtTar;
  opt.format = read_format;
  return 0;
}

// Returns 0 for a member, 1 for the trailer and -1 on an error. The name is left in name_buf, and
// fields that a layout does not carry stay zero.
int read_member_header(member_header **hp) {
  memset(&hdr, 0, sizeof hdr);
  *hp = &hdr;
  if (read_format == kFmtOdc) {
    char b[77];
    // Eight fields of 6 octal digits, then 11, 6 and 11, make 76 characters.
    if (arc_get(b, 76) < 0) return -1;
    b[76] = 0;
    unsigned long f[11];
    if (sscanf(b, "%6lo%6lo%6lo%6lo%6lo%6lo%6lo%6lo%11lo%6lo%11lo", &f[0], &f[1], &f[2], &f[3], &f[4],
               &f[5], &f[6], &f[7], &f[8], &f[9], &f[10]) != 11)
      return bad_format();
    hdr.magic = (unsigned)f[0];
    hdr.dev = (unsigned)f[1];
    hdr.ino = (unsigned short)f[2];
    hdr.mode = (unsigned)f[3];
    hdr.uid = (unsigned short)f[4];
    hdr.gid = (unsigned short)f[5];
    hdr.nlink = (unsigned)f[6];
    hdr.rdev = (unsigned)f[7];
    hdr.mtime = (unsigned)f[8];
    hdr.namesize = (unsigned)f[9];
    hdr.filesize = (unsigned)f[10];
    if (hdr.magic != 0x71C7) return bad_magic();
  } else if (read_format == kFmtNewc) {
    char b[111];
    // A 6-digit octal magic and thirteen 8-digit hexadecimal fields make 110 characters.
    if (arc_get(b, 110) < 0) return -1;
    b[110] = 0;
    unsigned long f[14];
    if (sscanf(b, "%6lo%8lx%8lx%8lx%8lx%8lx%8lx%8lx%8lx%8lx%8lx%8lx%8lx%8lx", &f[0], &f[1], &f[2], &f[3],
               &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10], &f[11], &f[12], &f[13]) != 14)
      return bad_format();
    hdr.magic = (unsigned)f[0];
    // The full inode number is kept beside the 16-bit one because find_group matches link groups
    // on it.
    hdr.full_ino = (unsigned)f[1];
    hdr.ino = (unsigned short)f[1];
    hdr.mode = (unsigned)f[2];
    hdr.uid = (unsigned short)f[3];
    hdr.gid = (unsigned short)f[4];
    hdr.nlink = (unsigned)f[5];
    hdr.mtime = (unsigned)f[6];
    hdr.filesize = (unsigned)f[7];
    hdr.devmajor = (unsigned)f[8];
    hdr.devminor = (unsigned)f[9];
    hdr.namesize = (unsigned)f[12];
    hdr.check = (unsigned)f[13];
    if (hdr.magic != 0x71C1 && hdr.magic != 0x71C2) return bad_magic();
  } else {
    // Binary, and the tar formats, which no reader here knows: they fail
    // the magic test.
    unsigned char b[28];
    const unsigned char *p = b;
    // The magic is read on its own first; these are the bytes after it. The extra word sits
    // between namesize and filesize.
    unsigned rest = opt.extra_word ? 26 : 24;
    if (arc_get(b, 2) < 0) return -1;
    unsigned short raw;
    memcpy(&raw, b, 2);
    hdr.magic = hdr_u16(raw);
    // A swapped magic means the archive has the other byte order. The toggle stays in force, so
    // later headers decode directly and the note is not repeated; the magic must be decoded again
    // from raw after it.
    if (hdr.magic == 0xC771) {
      fputs("Note: archive header has reverse byte-order\n"
            "Use -h flag to create archives with similar header byte-ordering\n",
            stderr);
      toggle_byteswap();
      hdr.magic = hdr_u16(raw);
    }
    if (hdr.magic != 0x71C7) return bad_magic();
    // Overwrites the magic in b, so p, still at the start, now points at the device field.
    if (arc_get(b, rest) < 0) return -1;
    hdr.dev = get16(p);
    hdr.ino = (unsigned short)get16(p);
    hdr.mode = get16(p);
    hdr.uid = (unsigned short)get16(p);
    hdr.gid = (unsigned short)get16(p);
    hdr.nlink = get16(p);
    hdr.rdev = get16(p);
    hdr.mtime = get32(p);
    hdr.namesize = get16(p);
    if (opt.extra_word) p += 2;
    hdr.filesize = get32(p);
  }
  // The name and its NUL must fit the buffer: names of up to 260 characters.
  if (hdr.namesize > (unsigned)kNameMax + 1) {
    fprintf(stderr, msg(1165, "%s: archive file name >%d characters\n"), m_progname, kNameMax);
    return -1;
  }
  // A zero length would make the terminator below land before the buffer.
  if (hdr.namesize == 0) return bad_format();
  int r = arc_get(name_buf, hdr.namesize);
  if (r <= 0) {
    if (r == 0) archive_premature_end();
    return -1;
  }
  name_buf[hdr.namesize - 1] = 0;
  // The 110-byte header leaves 2 over a multiple of 4, hence the + 2. A namesize of 11 gives 13 %
  // 4 = 1 and 3 bytes of padding, ending at 124.
  if (read_format == kFmtNewc && arc_skip((4 - (hdr.namesize + 2) % 4) % 4) < 0) return -1;
  if (strcmp(name_buf, kTrailer) == 0) return 1;
  // Binary names are padded to an even length; the trailer has returned before this, with its pad
  // byte unread.
  if (read_format != kFmtOdc && read_format != kFmtNewc && (hdr.namesize & 1) && arc_skip(1) < 0)
    return -1;
  return 0;
}

// Passes the body to fd; extract_member gives -1 to drop it. The sum goes into check_sum for
// comparison with the header's check. A positive result from extract_data is passed on after the
// padding is skipped, so the stream still stands at the next header.
int read_member_data(member_header *h, int fd, const char *name) {
  unsigned sum = 0;
  int r = extract_data(fd, h->filesize, io_buf, kIoSize, name, &sum);
  if (r < 0) return -1;
  h->check_sum = sum;
  unsigned pad = 0;
  // A newc body of 5 bytes is followed by 3 of padding; a binary one by 1; odc has none.
  if (read_format == kFmtNewc)
    pad = (4 - h->filesize % 4) % 4;
  else if (read_format != kFmtOdc)
    pad = h->filesize & 1;
  if (pad && arc_skip(pad) < 0) return -1;
  return r;
}

// Returns 0, 1 if the data was cut or padded, or -1 if the archive could not be written.
int write_member(const char *path, const struct stat *st, int fd, const char *arcname) {
  bool trailer = strcmp(arcname, kTrailer) == 0 && strcmp(path, kTrailer) == 0;
  unsigned mode = trailer ? 0 : mode_to_header((unsigned)st->st_mode, path);
  // Only regular files carry data; the trailer and other types are recorded with size 0.
  unsigned size = !trailer && (mode & 0xF000) == 0x8000 ? (unsigned)st->st_size : 0;
  unsigned namesize = (unsigned)strlen(arcname) + 1;
  // 18 bits are what six octal digits can hold; a wider value would lengthen the odc header past
  // 76.
  unsigned dev = (unsigned)st->st_dev & 0x3FFFF;
  unsigned nlink = (unsigned)st->st_nlink & 0x3FFFF;
  if (opt.format == kFmtOdc) {
    char b[80];
    snprintf(b, sizeof b, "%6.6lo%6.6lo%6.6lo%6.6lo%6.6lo%6.6lo%6.6lo%6.6lo%11.11lo%6.6lo%11.11lo", 0x71C7UL,
             (unsigned long)dev, (unsigned long)(st->st_ino & 0xFFFF), (unsigned long)(mode & 0x3FFFF),
             (unsigned long)st->st_uid, (unsigned long)st->st_gid, (unsigned long)nlink, 0UL,
             (unsigned long)(unsigned)st->st_mtime, (unsigned long)(namesize & 0x3FFFF), (unsigned long)size);
    if (archive_write(b, 76) < 0) return -1;
    if (archive_write(arcname, namesize) < 0) return -1;
  } else {
    unsigned char b[28], *p = b;
    put16(p, 0x71C7);
    put16(p, dev);
    put16(p, st->st_ino);
    put16(p, mode);
    put16(p, st->st_uid);
    put16(p, st->st_gid);
    put16(p, nlink);
    put16(p, 0);
    put32(p, (unsigned)st->st_mtime);
    put16(p, namesize);
    if (opt.extra_word) put16(p, 0);
    put32(p, size);
    if (archive_write(b, (unsigned)(p - b)) < 0) return -1;
    if (archive_write(arcname, namesize) < 0) return -1;
    if ((namesize & 1) && archive_write("", 1) < 0) return -1;
  }
  if (size == 0 || trailer) return 0;

  // The data: exactly size bytes whatever the file does meanwhile.
  int result = 0;
  unsigned left = size;
  bool failed_read = false;
  while (left) {
    // Asks for a full buffer even when less is left, so that surplus bytes reveal a file that has
    // grown.
    int r = fd >= 0 ? read(fd, io_buf, kIoSize) : 0;
    if (r < 0) {
      m_warn(m_strmsg("261##read error on file \"%s\""), path);
      failed_read = true;
      r = 0;
    }
    if (r == 0) {
      // The file shrank (or could not be read): spaces fill the member.
      if (!failed_read)
        fprintf(stderr, msg(1456, "%s: warning--file size error in \"%s\"--file padded with spaces\n"),
                m_progname, path);
      // The header already promises size bytes, so the gap must be filled or the next header would
      // be misplaced. A size of 700 with 500 bytes read gets 200 spaces.
      memset(io_buf, ' ', kIoSize);
      while (left) {
        unsigned k = left < kIoSize ? left : kIoSize;
        if (archive_write(io_buf, k) < 0) return -1;
        left -= k;
      }
      result = 1;
      break;
    }
    unsigned k = (unsigned)r;
    if (k > left) {
      fprintf(stderr, msg(1455, "%s: warning--file size error in \"%s\"--file truncated\n"), m_progname, path);
      k = left;
      result = 1;
    }
    if (archive_write(io_buf, k) < 0) return -1;
    left -= k;
    // Skipped once result is set, so the truncation is not reported twice.
    if (left == 0 && result == 0 && fd >= 0) {
      // One more read catches a file that grew by a multiple of the buffer.
      unsigned char extra;
      if (read(fd, &extra, 1) > 0) {
        fprintf(stderr, msg(1455, "%s: warning--file size error in \"%s\"--file truncated\n"), m_progname,
                path);
        result = 1;
      }
    }
  }
  if (opt.format != kFmtOdc && (size & 1) && archive_write("", 1) < 0) return -1;
  return result;
}
