// implant: binds bitmaps, icons, cursors and the entries of compiled .res
// files into a text file as resource blocks.
//   implant target_file source_file [source_file ...]
//   implant -u target_file [source_file ...]
// The target is rewritten through a temporary file in the current directory:
// its ordinary lines, then a block per resource of the sources, then (unless
// -u) its old blocks that no source replaced. Nothing reaches the target
// unless the whole run succeeds.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/msg.h>
#include <systools/win32x.h>
#include <zeb/fd.h>
#include <zeb/misc.h>
#include <zeb/stdio.h>

namespace {

typedef unsigned long long u64;

const char prog[] = "implant";
const char marker[] = "#[]zeb internal resource : ";
constexpr size_t marker_len = sizeof marker - 1;
constexpr unsigned piece_size = 2049;   // fgets-sized pieces of 2048 bytes
constexpr unsigned line_bytes = 45;
constexpr unsigned max_res_header = 65536;
constexpr int tmp_tries = 26 * 26 * 26;

enum kind { BMP, CUR, ICO, RES };

const char *target;
char *target_full;
bool unbind;
char tmpname[16];
FILE *tmp;
// The ordinary text copied so far ends inside a line: a newline goes before
// the first block, or the block would join that line and be lost to the
// next run.
bool open_line;

// ---------------------------------------------------------------- failure

// Ends the run: the temporary file goes, the target stays as it was.
[[noreturn]] void quit(int status) {
  if (tmp) fclose(tmp);
  tmp = 0;
  if (tmpname[0]) unlink(tmpname);
  exit(status);
}

[[noreturn]] void nomem() {
  fprintf(stderr, m_strmsg("0##%s: out of memory\n"), prog);
  quit(1);
}

void *xmalloc(size_t n) {
  void *p = malloc(n ? n : 1);
  if (!p) nomem();
  return p;
}

char *xstrdup(const char *s) {
  size_t n = strlen(s) + 1;
  return (char *)memcpy(xmalloc(n), s, n);
}

[[noreturn]] void invalid(const char *src, const char *ext) {
  fprintf(stderr, "%s: %s: not a valid %s file\n", prog, src, ext);
  quit(1);
}

// A read that came up short: the source is reported with the system's text
// (end of file when no call failed).
[[noreturn]] void short_read(const char *src) {
  if (!errno) errno = ERROR_HANDLE_EOF;
  m_warn("%s", src);
  quit(1);
}

// ------------------------------------------------------------- name table

struct pair {
  char *type, *name;
};
pair *pairs;
int npairs, cappairs;

bool known(const char *type, const char *name) {
  for (int i = 0; i < npairs; ++i)
    if (strcmp(pairs[i].type, type) == 0 && strcmp(pairs[i].name, name) == 0) return true;
  return false;
}

// Enters the pair; false when it was there already.
bool enter(const char *type, const char *name) {
  if (known(type, name)) return false;
  if (npairs == cappairs) {
    pair *p = (pair *)realloc(pairs, (cappairs + 100) * sizeof *p);
    if (!p) nomem();
    pairs = p;
    cappairs += 100;
  }
  pairs[npairs].type = xstrdup(type);
  pairs[npairs].name = xstrdup(name);
  ++npairs;
  return true;
}

// ---------------------------------------------------------- block writing

// The 45-byte data lines: a length character, then 4 characters per 3
// bytes, each 32 plus 6 bits (a zero value is a blank).
struct encoder {
  unsigned char held[line_bytes];
  unsigned nheld;

  void line(const unsigned char *p, unsigned n) {
    char out[5 + 1 + 60 + 2];
    memcpy(out, "#[  ]", 5);
    char *o = out + 5;
    *o++ = (char)(32 + n);
    for (unsigned i = 0; i < n; i += 3) {
      unsigned b0 = p[i], b1 = i + 1 < n ? p[i + 1] : 0, b2 = i + 2 < n ? p[i + 2] : 0;
      o[0] = (char)(32 + (b0 >> 2));
      o[1] = (char)(32 + ((b0 << 4 | b1 >> 4) & 63));
      o[2] = (char)(32 + ((b1 << 2 | b2 >> 6) & 63));
      o[3] = (char)(32 + (b2 & 63));
      o += 4;
    }
    *o++ = '\n';
    fwrite(out, 1, (size_t)(o - out), tmp);
  }

  void feed(const unsigned char *p, size_t n) {
    if (nheld) {
      size_t k = line_bytes - nheld < n ? line_bytes - nheld : n;
      memcpy(held + nheld, p, k);
      nheld += (unsigned)k;
      p += k;
      n -= k;
      if (nheld < line_bytes) return;
      line(held, line_bytes);
      nheld = 0;
    }
    for (; n >= line_bytes; p += line_bytes, n -= line_bytes) line(p, line_bytes);
    memcpy(held, p, n);
    nheld = (unsigned)n;
  }

  void finish() {
    if (nheld) line(held, nheld);
    nheld = 0;
  }
};

unsigned get16(const unsigned char *p) { return p[0] | p[1] << 8; }
unsigned long get32(const unsigned char *p) {
  return p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

unsigned char *chunk;   // the read buffer, line_bytes * 1024 bytes

// Writes one block whose data are size bytes of src from its current
// position. An icon's image header gives the marker line its size and
// colours; ext names the source's kind in the report of a short image.
void write_block(const char *type, const char *name, FILE *src, const char *srcname, const char *ext,
                 unsigned long size) {
  unsigned char head[16];
  unsigned hlen = 0;
  char suffix[64] = "";
  if (strcmp(type, "icon") == 0) {
    if (size < sizeof head) invalid(srcname, ext);
    errno = 0;
    if (fread(head, 1, sizeof head, src) != sizeof head) short_read(srcname);
    hlen = sizeof head;
    long width = (long)get32(head + 4), height = (long)get32(head + 8) / 2;
    unsigned bits = get16(head + 14);
    if (bits < 1 || bits > 8) {
      fprintf(stderr, "%s: %s: icon with BitCount %s\n", prog, srcname, bits < 1 ? "< 1" : "> 8");
      quit(1);
    }
    snprintf(suffix, sizeof suffix, " : width %ld height %ld colors %d", width, height, 1 << bits);
  }
  if (!enter(type, name))
    fprintf(stderr, "%s: warning: resource type %s name %s: occurs multiple times\n", prog, type, name);
  if (open_line) putc('\n', tmp);
  open_line = false;
  fprintf(tmp, "%s%s : %s%s\n", marker, type, name, suffix);
  fprintf(tmp, "#[ ]begin : size %lu\n", size);
  encoder e{};
  e.feed(head, hlen);
  unsigned long left = size - hlen;
  while (left) {
    size_t want = left < line_bytes * 1024 ? left : line_bytes * 1024;
    errno = 0;
    size_t got = fread(chunk, 1, want, src);
    if (got != want) short_read(srcname);
    e.feed(chunk, got);
    left -= (unsigned long)got;
  }
  e.finish();
  fputs("#[ ]end\n", tmp);
}

// ---------------------------------------------------------------- sources


bool read_at(FILE *f, u64 off, void *buf, size_t n) {
  return off <= 0x7fffffffULL && fseek(f, (long)off, SEEK_SET) == 0 && fread(buf, 1, n, f) == n;
}

u64 file_size(FILE *f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 ? (u64)(unsigned)st.st_size : 0;
}

// A bitmap: the file after its 14-byte file header, as a bitmap resource
// holds it.
void bind_bmp(FILE *f, const char *src) {
  unsigned char h[14];
  u64 size = file_size(f);
  if (fread(h, 1, 14, f) != 14 || h[0] != 'B' || h[1] != 'M' || size <= 14) invalid(src, ".bmp");
  write_block("bitmap", "\\0", f, src, ".bmp", (unsigned long)(size - 14));
}

// An icon or cursor file: each image of its directory as a block of its own.
void bind_images(FILE *f, const char *src, bool icon) {
  const char *ext = icon ? ".ico" : ".cur";
  u64 size = file_size(f);
  unsigned char h[6];
  if (fread(h, 1, 6, f) != 6 || get16(h) != 0 || get16(h + 2) != (icon ? 1u : 2u) || get16(h + 4) == 0)
    invalid(src, ext);
  unsigned count = get16(h + 4);
  for (unsigned i = 0; i < count; ++i) {
    unsigned char ent[16];
    if (!read_at(f, 6 + 16 * (u64)i, ent, 16)) invalid(src, ext);
    u64 len = get32(ent + 8), off = get32(ent + 12);
    if (off + len > size || len < (icon ? 16u : 1u)) invalid(src, ext);
    char name[16];
    snprintf(name, sizeof name, "\\%u", i);
    if (fseek(f, (long)off, SEEK_SET) != 0) invalid(src, ext);
    write_block(icon ? "icon" : "cursor", name, f, src, ext, (unsigned long)len);
  }
}

const char *res_type(unsigned id) {
  static const char *const names[21] = {0,       "cursor",      "bitmap", "icon",         "menu",
                                        "dialog", "string",     "fontdir", "font",        "accelerator",
                                        "rcdata", "messagetable", "group_cursor", 0,      "group_icon",
                                        0,        "version",    "dlginclude", 0,          "plugplay",
                                        "vxd"};
  return id < 21 ? names[id] : 0;
}

// One type or name field of a .res entry header, from h[at] within hlen
// bytes: a number or a string of 16-bit characters taken a byte each.
// Returns the offset after it, or 0 when it does not end inside the header.
unsigned res_field(const unsigned char *h, unsigned at, unsigned hlen, bool *numeric, unsigned *id, char **text) {
  if (at + 2 > hlen) return 0;
  if (get16(h + at) == 0xFFFF) {
    if (at + 4 > hlen) return 0;
    *numeric = true;
    *id = get16(h + at + 2);
    return at + 4;
  }
  unsigned end = at;
  while (end + 2 <= hlen && get16(h + end)) end += 2;
  if (end + 2 > hlen) return 0;
  *numeric = false;
  *text = (char *)xmalloc((end - at) / 2 + 1);
  unsigned n = 0;
  for (unsigned p = at; p < end; p += 2) (*text)[n++] = (char)h[p];
  (*text)[n] = 0;
  return end + 2;
}

// A compiled resource file: every entry of a known numeric type.
void bind_res(FILE *f, const char *src) {
  u64 size = file_size(f), pos = 0;
  if (size == 0) invalid(src, ".res");
  unsigned char *h = (unsigned char *)xmalloc(max_res_header);
  for (bool first = true; pos < size; first = false) {
    unsigned char fixed[8];
    if (size - pos < 8 || !read_at(f, pos, fixed, 8)) invalid(src, ".res");
    u64 dsize = get32(fixed), hsize = get32(fixed + 4);
    if (hsize < 32 || hsize > max_res_header || pos + hsize > size) invalid(src, ".res");
    if (!read_at(f, pos, h, (size_t)hsize)) invalid(src, ".res");
    bool tnum, nnum;
    unsigned tid = 0, nid = 0;
    char *ttext = 0, *ntext = 0;
    unsigned at = res_field(h, 8, (unsigned)hsize, &tnum, &tid, &ttext);
    at = at ? res_field(h, at, (unsigned)hsize, &nnum, &nid, &ntext) : 0;
    u64 data = (pos + hsize + 3) & ~(u64)3;
    // An empty string name could not be read back from the block.
    if (!at || data + dsize > size || (!nnum && !*ntext)) invalid(src, ".res");
    const char *type = tnum ? res_type(tid) : 0;
    if (type && !(first && tid == 0)) {
      char num[16];
      if (nnum) snprintf(num, sizeof num, "\\%u", nid);
      if (fseek(f, (long)data, SEEK_SET) != 0) invalid(src, ".res");
      write_block(type, nnum ? num : ntext, f, src, ".res", (unsigned long)dsize);
    }
    free(ttext);
    free(ntext);
    pos = (data + dsize + 3) & ~(u64)3;
  }
  free(h);
}

// ------------------------------------------------------------ the target

// Pieces of lines as fgets gives them (up to 2048 bytes), with NUL bytes
// kept: len is the piece's length, start whether it begins a line.
struct reader {
  FILE *f;
  char buf[piece_size];
  unsigned len;
  bool start, next_start = true;

  // false at the end of the file; a read error ends the run.
  bool next() {
    int st = m_fgets(buf, piece_size, f);
    if (st == 1) return false;
    if (st == 5) {
      m_warn("%s", target);
      quit(1);
    }
    len = (unsigned)strlen(buf) + (st == 4 ? 1 : 0);
    start = next_start;
    next_start = st == 0;
    return true;
  }
  bool has_marker() const { return start && len >= marker_len && memcmp(buf, marker, marker_len) == 0; }
  // A line whose first '#' is followed by '[', blanks and tabs, ']' and
  // exactly "end" and its newline.
  bool is_end() const {
    if (!start || !next_start) return false;
    const char *p = (const char *)memchr(buf, '#', len), *e = buf + len;
    if (!p || ++p >= e || *p++ != '[') return false;
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    return p < e && *p++ == ']' && e - p == 4 && memcmp(p, "end\n", 4) == 0;
  }
};

[[noreturn]] void unterminated() {
  fprintf(stderr, "%s: %s: file ended before resource ended\n", prog, target);
  quit(1);
}

void check_read(FILE *f) {
  if (ferror(f)) {
    m_warn("%s", target);
    quit(1);
  }
}

// First pass: the target's lines outside resource blocks.
void copy_ordinary() {
  FILE *f = fopen(target, "r");
  if (!f) return;
  reader *r = (reader *)xmalloc(sizeof *r);
  *r = reader{};
  r->f = f;
  bool inblock = false;
  while (r->next()) {
    if (inblock) {
      if (r->is_end()) inblock = false;
    } else if (r->has_marker()) {
      inblock = true;
    } else {
      fwrite(r->buf, 1, r->len, tmp);
      open_line = r->buf[r->len - 1] != '\n';
    }
  }
  if (inblock) unterminated();
  check_read(f);
  fclose(f);
  free(r);
}

// The type and name of an old block's marker line, cut from the piece.
bool parse_marker(char *line, unsigned len, char **type, char **name) {
  char *p = line + marker_len, *e = line + len;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto stop = [&](char c) { return blank(c) || c == ':' || c == '\n' || c == 0; };
  while (p < e && blank(*p)) ++p;
  char *t = p;
  while (p < e && !stop(*p)) ++p;
  if (p == t) return false;
  char *tend = p;
  while (p < e && *p != ':' && *p != '\n') ++p;
  if (p >= e || *p != ':') return false;
  ++p;
  while (p < e && blank(*p)) ++p;
  char *n = p;
  while (p < e && !stop(*p)) ++p;
  if (p == n) return false;
  *p = 0;
  *tend = 0;
  *type = t;
  *name = n;
  return true;
}

// Second pass: the old blocks whose type and name no source gave.
void copy_old_blocks() {
  FILE *f = fopen(target, "r");
  if (!f) return;
  reader *r = (reader *)xmalloc(sizeof *r);
  *r = reader{};
  r->f = f;
  bool inblock = false, keep = false;
  while (r->next()) {
    if (!inblock) {
      if (!r->has_marker()) continue;
      char *copy = (char *)xmalloc(r->len + 1);
      memcpy(copy, r->buf, r->len);
      copy[r->len] = 0;
      char *type, *name;
      if (!parse_marker(copy, r->len, &type, &name)) {
        size_t n = strcspn(r->buf, "\n");
        fprintf(stderr, "%s: %s: syntax error: %.*s\n", prog, target, (int)n, r->buf);
        quit(1);
      }
      keep = enter(type, name);
      if (!keep)
        fprintf(stderr, "%s: %s: warning: resource type %s name %s: has been replaced\n", prog, target, type,
                name);
      free(copy);
      inblock = true;
      if (keep) {
        if (open_line) putc('\n', tmp);
        open_line = false;
        fwrite(r->buf, 1, r->len, tmp);
      }
      continue;
    }
    if (keep) fwrite(r->buf, 1, r->len, tmp);
    if (r->is_end()) inblock = false;
  }
  if (inblock) unterminated();
  check_read(f);
  fclose(f);
  free(r);
}

// ------------------------------------------------------------------- main

char *full_path(const char *name) {
  char *filepart;
  DWORD n = GetFullPathNameA(name, 0, 0, &filepart);
  if (n == 0) return 0;
  char *p = (char *)xmalloc(n + 1);
  DWORD k = GetFullPathNameA(name, n + 1, p, &filepart);
  if (k == 0 || k > n) {
    free(p);
    return 0;
  }
  return p;
}

[[noreturn]] void usage() {
  fprintf(stderr, "Usage: %s target_file source_file [source_file ...]\n", prog);
  fputs("\tor\n", stderr);
  fprintf(stderr, "Usage: %s -u target_file [source_file ...]\n", prog);
  exit(2);
}

int kind_of(const char *name) {
  static const char *const exts[] = {".bmp", ".cur", ".ico", ".res"};
  size_t n = strlen(name);
  for (int k = 0; k < 4 && n >= 4; ++k)
    if (strcasecmp(name + n - 4, exts[k]) == 0) return k;
  return -1;
}

// The temporary file "impl" + a suffix in the current directory, created so
// that no other file is ever overwritten.
void open_temporary() {
  int fd = -1;
  for (int i = 0; i < tmp_tries && fd < 0; ++i) {
    memcpy(tmpname, prog, 4);
    m_tmpsuffix(tmpname + 4);
    fd = open(tmpname, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno != EEXIST && errno != ERROR_FILE_EXISTS) break;
  }
  if (fd < 0) {
    m_warn("%s", tmpname);
    tmpname[0] = 0;
    exit(1);
  }
  tmp = fdopen(fd, "w");
  if (!tmp) {
    m_warn("%s", tmpname);
    close(fd);
    quit(1);
  }
}

void replace_target() {
  bool bad = ferror(tmp);
  bad |= fclose(tmp) != 0;
  tmp = 0;
  if (bad) {
    m_warn("%s", tmpname);
    quit(1);
  }
  chmod(target, 0222);
  if (rename(tmpname, target) == 0) return;
  if (errno != EXDEV) {
    m_warn("move %s to %s", tmpname, target);
    quit(1);
  }
  if (!CopyFileA(tmpname, target, FALSE)) {
    m_maperr();
    m_warn("copy %s to %s", tmpname, target);
    quit(1);
  }
  unlink(tmpname);
}

}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  m_progname = (char *)prog;
  int first = 2;
  if (argc >= 2 && strcmp(argv[1], "-u") == 0) {
    unbind = true;
    if (argc < 3) usage();
    target = argv[2];
    first = 3;
  } else {
    if (argc < 3) usage();
    target = argv[1];
  }
  target_full = full_path(target);
  if (!target_full) {
    m_maperr();
    m_warn("%s", target);
    return 1;
  }
  // Every source is checked before anything is written.
  for (int i = first; i < argc; ++i) {
    if (kind_of(argv[i]) < 0) {
      fprintf(stderr, "%s: usage: \"%s\": not a .bmp/.cur/.ico/.res file\n", prog, argv[i]);
      return 2;
    }
    char *full = full_path(argv[i]);
    if (full && strcasecmp(full, target_full) == 0) {
      fprintf(stderr, m_strmsg("2977##%s: source \"%s\" and target \"%s\" are identical\n"), prog, argv[i],
              target);
      return 2;
    }
    free(full);
  }
  chunk = (unsigned char *)xmalloc(line_bytes * 1024);
  open_temporary();
  copy_ordinary();
  for (int i = first; i < argc; ++i) {
    const char *src = argv[i];
    FILE *f = fopen(src, "rb");
    if (!f) {
      m_warn("%s", src);
      quit(1);
    }
    switch (kind_of(src)) {
      case BMP: bind_bmp(f, src); break;
      case CUR: bind_images(f, src, false); break;
      case ICO: bind_images(f, src, true); break;
      case RES: bind_res(f, src); break;
    }
    fclose(f);
  }
  if (!unbind) copy_old_blocks();
  replace_target();
  return 0;
}
