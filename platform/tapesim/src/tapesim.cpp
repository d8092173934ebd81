// The tape image: entries held in memory, the file rewritten after changes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tapesim/tapesim.h>

namespace {
// Holds the whole tape as one buffer that is byte for byte the image file, with a head offset
// standing between entries. Opening loads the file or creates an empty one; reading and spacing
// walk the length-prefixed entries from the head. Writing puts entries at the head, cuts the
// buffer off behind them and then saves, so memory changes first and a failed save shows up as
// TS_IOERR. Position, settings and the not-ready countdown live in memory only, so a reopened
// image starts rewound.
constexpr unsigned long kMark = 0xFFFFFFFFUL;
}

struct tapesim {
  tapesim_config cfg;
  unsigned char *data;   // the image's bytes
  // size counts the bytes in use, room the bytes allocated; bytes past size are leftovers and are
  // never saved.
  unsigned long size, room;
  unsigned long pos;     // offset of the next entry
};

namespace {
// Entries start at arbitrary offsets, so the length is put together bytewise. The casts come
// before the shifts because shifting an int by 24 could overflow.
unsigned long get32(const unsigned char *p) {
  return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}
void put32(unsigned char *p, unsigned long v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

// Writes the image back: only the bytes from `from` on when the file holds
// everything before them, else the whole of it.
bool save(tapesim *t, unsigned long from = 0) {
  FILE *f = nullptr;
  if (from) {
    f = fopen(t->cfg.image, "r+b");
    // "r+b" neither creates nor truncates. Appending is right only if the file ends exactly at
    // from; the seek also leaves the file position there for the write below.
    if (f && (fseek(f, 0, SEEK_END) != 0 || (unsigned long)ftell(f) != from)) {
      fclose(f);
      f = nullptr;
    }
  }
  if (!f) {
    // The full rewrite has to start at byte 0, and "wb" empties the file first, which is how
    // dropped entries disappear from it.
    from = 0;
    f = fopen(t->cfg.image, "wb");
  }
  if (!f) return false;
  bool ok = fwrite(t->data + from, 1, t->size - from, f) == t->size - from;
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // can also report a failed flush.
  return fclose(f) == 0 && ok;
}

bool reserve(tapesim *t, unsigned long need) {
  if (need <= t->room) return true;
  // Doubling keeps repeated appends cheap: a need of 5000 gives 8192. When realloc fails, the old
  // block stays valid and owned by t.
  unsigned long r = t->room ? t->room : 4096;
  while (r < need) r *= 2;
  unsigned char *d = (unsigned char *)realloc(t->data, r);
  if (!d) return false;
  t->data = d;
  t->room = r;
  return true;
}

// Bytes of records before offset end.
unsigned long records_before(const tapesim *t, unsigned long end) {
  // Only payload counts, not length words or marks. A 10-byte record, a mark and a 5-byte record
  // take 27 bytes of image but give 15.
  unsigned long p = 0, n = 0;
  while (p + 4 <= end) {
    unsigned long len = get32(t->data + p);
    p += 4;
    if (len == kMark) continue;
    n += len;
    p += len;
  }
  return n;
}

void copy_field(char *dst, size_t room, const char *src, size_t n) {
  if (n >= room) n = room - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
}
}  // namespace

// An unknown key stops the parse with the settings before it already stored in c. A key without a
// value is allowed: "protect" alone means 1, "protect=0" means 0.
extern "C" int tapesim_parse(tapesim_config *c, const char *s) {
  memset(c, 0, sizeof *c);
  strcpy(c->vendor, "ZEBSIM");
  strcpy(c->product, "TAPE");
  strcpy(c->revision, "1.0");
  while (*s) {
    while (*s == ';' || *s == ' ' || *s == '\t') ++s;
    if (!*s) break;
    const char *k = s;
    while (*s && *s != '=' && *s != ';' && *s != ' ') ++s;
    size_t kl = (size_t)(s - k);
    const char *v = s;
    size_t vl = 0;
    if (*s == '=') {
      v = ++s;
      while (*s && *s != ';' && *s != ' ') ++s;
      vl = (size_t)(s - v);
    }
    char val[260];
    copy_field(val, sizeof val, v, vl);
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal.
    unsigned long num = strtoul(val, nullptr, 0);
    auto is = [&](const char *name) { return strlen(name) == kl && strncmp(k, name, kl) == 0; };
    if (is("image")) copy_field(c->image, sizeof c->image, v, vl);
    else if (is("capacity")) c->capacity = num;
    else if (is("warn")) c->warn = num;
    else if (is("min")) c->min_block = num;
    else if (is("max")) c->max_block = num;
    else if (is("notready")) c->not_ready = (int)num;
    else if (is("protect")) c->protect = vl ? (int)num : 1;
    else if (is("eomvalid")) c->eom_valid = vl ? (int)num : 1;
    else if (is("vendor")) copy_field(c->vendor, sizeof c->vendor, v, vl);
    else if (is("product")) copy_field(c->product, sizeof c->product, v, vl);
    else if (is("rev")) copy_field(c->revision, sizeof c->revision, v, vl);
    else return -1;
  }
  return 0;
}

extern "C" tapesim *tapesim_open(const tapesim_config *c) {
  tapesim *t = (tapesim *)calloc(1, sizeof *t);
  if (!t) return nullptr;
  t->cfg = *c;
  FILE *f = fopen(c->image, "rb");
  if (f) {
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
      if (!reserve(t, t->size + n)) {
        fclose(f);
        free(t->data);
        free(t);
        return nullptr;
      }
      memcpy(t->data + t->size, buf, n);
      t->size += n;
    }
    fclose(f);
  } else if (!save(t)) {
    free(t);
    return nullptr;
  }
  return t;
}

extern "C" void tapesim_close(tapesim *t) {
  if (!t) return;
  free(t->data);
  free(t);
}

extern "C" const tapesim_config *tapesim_settings(tapesim *t) { return &t->cfg; }

extern "C" int tapesim_ready(tapesim *t) {
  // A missing image is a new, empty cartridge.
  FILE *f = fopen(t->cfg.image, "rb");
  if (f) {
    fclose(f);
  } else {
    t->size = t->pos = 0;
    save(t);
  }
  if (t->cfg.not_ready > 0) {
    --t->cfg.not_ready;
    return 0;
  }
  return 1;
}

extern "C" int tapesim_read(tapesim *t, void *buf, unsigned long n, unsigned long *len) {
  *len = 0;
  // With less than a length word left nothing is consumed, so further reads give TS_EOD again.
  if (t->pos + 4 > t->size) return TS_EOD;
  unsigned long l = get32(t->data + t->pos);
  t->pos += 4;
  if (l == kMark) return TS_FILEMARK;
  if (t->pos + l > t->size) l = t->size - t->pos;
  // A record longer than n is cut in buf, yet the head passes all of it and *len gets its full
  // length: 100 bytes read with n = 64 copy 64 and report 100.
  memcpy(buf, t->data + t->pos, l < n ? l : n);
  t->pos += l;
  *len = l;
  return TS_OK;
}

extern "C" int tapesim_write(tapesim *t, const void *buf, unsigned long n) {
  if (t->cfg.protect) return TS_PROTECT;
  unsigned long before = records_before(t, t->pos);
  if (t->cfg.capacity && before + n > t->cfg.capacity) return TS_EOM;
  if (!reserve(t, t->pos + 4 + n)) return TS_IOERR;
  // Decided before pos moves: at the end of the data only the new bytes need saving, while a write
  // further forward drops entries and needs the full rewrite that 0 asks for.
  unsigned long from = t->pos == t->size ? t->pos : 0;
  put32(t->data + t->pos, n);
  memcpy(t->data + t->pos + 4, buf, n);
  t->pos += 4 + n;
  t->size = t->pos;
  if (!save(t, from)) return TS_IOERR;
  // With capacity 1000 and warn 200, a write ending at 800 is plain TS_OK and one ending at 850
  // warns. A warn as large as the capacity counts as no zone.
  if (t->cfg.capacity && before + n > t->cfg.capacity - (t->cfg.warn < t->cfg.capacity ? t->cfg.warn : 0))
    return TS_EOM_WARN;
  return TS_OK;
}

extern "C" int tapesim_write_marks(tapesim *t, unsigned long n) {
  if (t->cfg.protect) return TS_PROTECT;
  // Marks are not held against the capacity, so they can still follow a full tape. Even n = 0 cuts
  // the tape at the head.
  if (!reserve(t, t->pos + 4 * n)) return TS_IOERR;
  unsigned long from = t->pos == t->size ? t->pos : 0;
  for (unsigned long i = 0; i < n; ++i) {
    put32(t->data + t->pos, kMark);
    t->pos += 4;
  }
  t->size = t->pos;
  return save(t, from) ? TS_OK : TS_IOERR;
}

extern "C" void tapesim_rewind(tapesim *t) { t->pos = 0; }

extern "C" int tapesim_space_marks(tapesim *t, long n) {
  while (n > 0) {
    if (t->pos + 4 > t->size) return TS_EOD;
    unsigned long l = get32(t->data + t->pos);
    t->pos += 4;
    if (l == kMark)
      --n;
    else
      t->pos += l;
  }
  if (n < 0) {
    // Backwards: entries are found from the start.
    unsigned long marks[64], count = 0, p = 0;
    while (p < t->pos) {
      unsigned long l = get32(t->data + p);
      if (l == kMark) marks[count++ % 64] = p;
      p += 4 + (l == kMark ? 0 : l);
    }
    long back = -n;
    // The ring remembers the last 64 marks. Going back past the first mark, or over more than 64,
    // ends at the start of the tape.
    if ((unsigned long)back > count || back > 64) {
      t->pos = 0;
      return TS_EOD;
    }
    // The head stops in front of the mark: with three marks behind it and n = -2, index 1 is the
    // second mark, and the next read reports it.
    t->pos = marks[(count - (unsigned long)back) % 64];
  }
  return TS_OK;
}

extern "C" void tapesim_space_end(tapesim *t) { t->pos = t->size; }

extern "C" void tapesim_vlog(const char *path, const char *fmt, va_list ap) {
  if (!path || !*path) return;
  FILE *f = fopen(path, "a");
  if (!f) return;
  vfprintf(f, fmt, ap);
  fputc('\n', f);
  fclose(f);
}
