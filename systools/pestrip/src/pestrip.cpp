// pestrip: removes debug information from PE executables in place.
//   pestrip file [file...]
// The section named ".debug" and every section after it leave the headers,
// the image size shrinks to the kept sections and the file is cut where the
// dropped data began (never before data a kept section still holds). A file
// without such a section loses only a COFF symbol table stored after all
// section data. A malformed file is reported before anything is written and
// ends the run with status 1; otherwise the status is 1 when any file failed.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>

namespace {

typedef unsigned long long u64;

constexpr int dos_size = 64;
constexpr int file_header_size = 20;
constexpr int optional_size = 224;   // the 32-bit form with 16 data directories
constexpr int section_size = 40;
constexpr unsigned pe32_magic = 0x10B;
constexpr int debug_directory = 6;

unsigned get16(const unsigned char *p) { return p[0] | p[1] << 8; }
unsigned long get32(const unsigned char *p) {
  return p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}
void put16(unsigned char *p, unsigned v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}
void put32(unsigned char *p, unsigned long v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
u64 align_up(u64 v, u64 a) { return (v + a - 1) / a * a; }

// Reads exactly n bytes at offset; false on a short read or a bad offset.
bool read_at(int fd, u64 off, void *buf, unsigned n) {
  if (off > 0x7fffffffULL || lseek(fd, (long)off, SEEK_SET) != (long)off) return false;
  unsigned got = 0;
  while (got < n) {
    int k = read(fd, (char *)buf + got, n - got);
    if (k <= 0) return false;
    got += (unsigned)k;
  }
  return true;
}

bool write_at(int fd, u64 off, const void *buf, unsigned n) {
  return lseek(fd, (long)off, SEEK_SET) == (long)off && write(fd, buf, n) == (int)n;
}

struct section {
  u64 vaddr, vsize, rawsize, rawptr;
  bool debug;
};

// Strips one file; 0 done, 1 a failure reported through perror. A malformed
// file is reported through m_error, which ends the program.
int strip(const char *name) {
  int fd = open(name, O_RDWR);
  if (fd < 0) {
    perror(name);
    return 1;
  }
  long end = lseek(fd, 0, SEEK_END);
  u64 size = end < 0 ? 0 : (u64)end;
  unsigned char dos[dos_size];
  if (!read_at(fd, 0, dos, dos_size) || get16(dos) != 0x5A4D || get32(dos + 60) == 0)
    m_error("%s: not an executable", name);
  u64 sig = get32(dos + 60);
  unsigned char pe[4];
  if (!read_at(fd, sig, pe, 4) || get32(pe) != 0x4550) m_error("%s: Not a PE file", name);
  u64 fhoff = sig + 4;
  unsigned char fh[file_header_size];
  if (!read_at(fd, fhoff, fh, file_header_size)) m_error("%s: Not a PE file", name);
  u64 ohoff = fhoff + file_header_size;
  unsigned char oh[optional_size];
  if (get16(fh + 16) != optional_size || !read_at(fd, ohoff, oh, optional_size) || get16(oh) != pe32_magic)
    m_error("%s: missing optional header!", name);
  unsigned nsect = get16(fh + 2);
  u64 align = get32(oh + 32);
  u64 shoff = ohoff + optional_size;
  u64 headers_end = shoff + (u64)nsect * section_size;
  section *s = (section *)malloc((nsect ? nsect : 1) * sizeof *s);
  unsigned char *table = (unsigned char *)malloc((nsect ? nsect : 1) * section_size);
  if (!s || !table) m_error("!%s", name);
  if (!read_at(fd, shoff, table, nsect * section_size)) m_error("%s: Corrupt header", name);
  int first_debug = -1;
  u64 data_end = 0;   // the end of all section data
  for (unsigned i = 0; i < nsect; ++i) {
    const unsigned char *h = table + i * section_size;
    s[i].vsize = get32(h + 8);
    s[i].vaddr = get32(h + 12);
    s[i].rawsize = get32(h + 16);
    s[i].rawptr = get32(h + 20);
    s[i].debug = memcmp(h, ".debug\0\0", 8) == 0;
    if (s[i].debug && first_debug < 0) first_debug = (int)i;
    if (s[i].rawsize) {
      u64 e = s[i].rawptr + s[i].rawsize;
      if (e > size) m_error("%s: Corrupt header", name);
      if (e > data_end) data_end = e;
    }
  }
  free(table);
  if (align == 0) m_error("%s: Corrupt header", name);
  bool write_headers = false;
  u64 cut = size;
  u64 symptr = get32(fh + 8), nsyms = get32(fh + 12);
  if (first_debug >= 0) {
    unsigned kept = (unsigned)first_debug;
    cut = s[kept].rawptr;
    if (cut < headers_end) cut = headers_end;
    for (unsigned i = 0; i < kept; ++i)
      if (s[i].rawsize && s[i].rawptr + s[i].rawsize > cut) cut = s[i].rawptr + s[i].rawsize;
    if (cut > size) m_error("%s: Corrupt header", name);
    u64 image;
    if (kept) {
      const section &last = s[kept - 1];
      image = align_up(last.vaddr + (last.vsize ? last.vsize : last.rawsize), align);
    } else {
      image = align_up(get32(oh + 60), align);   // SizeOfHeaders
    }
    put16(fh + 2, kept);
    put32(oh + 56, (unsigned long)image);
    // A debug directory inside a dropped section would point past the image.
    unsigned char *dir = oh + 96 + debug_directory * 8;
    u64 rva = get32(dir);
    for (unsigned i = kept; i < nsect && rva; ++i) {
      u64 span = s[i].vsize > s[i].rawsize ? s[i].vsize : s[i].rawsize;
      if (rva >= s[i].vaddr && rva < s[i].vaddr + span) {
        put32(dir, 0);
        put32(dir + 4, 0);
      }
    }
    if (symptr && symptr >= cut) {
      put32(fh + 8, 0);
      put32(fh + 12, 0);
    }
    write_headers = true;
  } else if (symptr && symptr >= data_end && symptr >= headers_end && symptr <= size) {
    // A symbol table after all section data, with its string table, when
    // the two end exactly at the end of the file: anything else after them
    // (or a table that would reach past the file) is not a symbol table to
    // cut, and the file stays as it is.
    u64 strings = symptr + nsyms * 18;
    unsigned char len[4];
    u64 tail = strings;
    if (strings + 4 <= size && read_at(fd, strings, len, 4)) tail = strings + get32(len);
    if (tail == size) {
      cut = symptr;
      put32(fh + 8, 0);
      put32(fh + 12, 0);
      write_headers = true;
    }
  }
  free(s);
  int result = 0;
  if (write_headers &&
      (!write_at(fd, fhoff, fh, file_header_size) || !write_at(fd, ohoff, oh, optional_size))) {
    perror(name);
    result = 1;
  } else if (cut < size && ftruncate(fd, (long)cut) < 0) {
    perror(name);
    result = 1;
  }
  close(fd);
  return result;
}

}  // namespace

int main(int argc, char **argv) {
  m_progname = m_cmdname(argv[0]);
  if (argc < 2) {
    fprintf(stderr, "Usage: %s file [file...]\n", m_progname);
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) status |= strip(argv[i]);
  return status;
}
