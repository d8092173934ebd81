// Loading a category file: a 22-byte header, then per section a 24-byte
// header, the record and its string pool. A file that is not what it says
// ends the program with abort; a file that cannot be read leaves the values
// as they were. Records are read into scratch space and put in place only
// when everything was read and checked, so no pointer ever leads outside the
// bytes that were read.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/locale.h>
#include "locale_int.h"

namespace {
struct SecHeader {
  int unused, size, nptr, ptroff, poolsize, offset;
};
static_assert(sizeof(SecHeader) == 24);

// The pointer fields each record holds: count and offset in the record.
struct PtrLayout {
  int count, offset;
};
PtrLayout layout(int cat) {
  switch (cat) {
    case LC_COLLATE: return {3, 16};
    case LC_TIME: return {44, 0};
    case LC_NUMERIC: return {3, 0};
    case LC_MONETARY: return {7, 0};
    case LC_MESSAGES: return {2, 0};
    default: return {0, 0};
  }
}

bool readat(FILE *fp, long off, void *buf, unsigned n) {
  if (off < 0 || fseek(fp, off, SEEK_SET) != 0) return false;
  return fread(buf, 1, n, fp) == n;
}

// The collate record's tables must lie inside its pool.
bool collate_fits(const struct m_collate &c, const char *pool, long poolsize) {
  if (c.nlevels < 0 || c.nlevels > 2 || c.nelem < 0 || c.nelem > 0x100000) return false;
  long long elems = (const char *)c.elems - pool, weights = (const char *)c.weights - pool,
            expand = (const char *)c.expand - pool;
  return elems + 64LL * c.nelem <= poolsize && weights + 6LL * (256 + c.nelem) <= poolsize &&
         expand <= poolsize;
}
}  // namespace

extern "C" int m_loadlocale(int category) {
  if (category < 0 || category >= LC_ALL) return 0;
  m_lcentry &e = m_lctab[category];
  char *path = m_locpath(category);
  if (!path) return 0;
  FILE *fp = fopen(path, "rb");
  free(path);
  if (!fp) {
    // The locale has no file for this category: the built-in values stay,
    // and later uses do not look for the file again.
    if (errno == ENOENT || errno == ENOTDIR) e.changed = 0;
    return 0;
  }

  unsigned char head[22];
  if (fread(head, 1, sizeof head, fp) != sizeof head) abort();
  if (memchr(head, 0, 20) == 0 || strcmp((const char *)head, e.name) != 0) abort();
  if ((short)(head[20] | head[21] << 8) != 257) abort();

  unsigned char rec[2][514];
  char *pool[2] = {0, 0};
  long poolsize[2] = {0, 0};
  int ok = 1;
  for (int s = 0; s < 2 && ok && e.rec[s]; s++) {
    SecHeader h;
    if (!readat(fp, 22 + 24 * s, &h, sizeof h)) { ok = 0; break; }
    if (h.size != e.recsize[s]) abort();
    PtrLayout want = layout(category);
    if (s == 1) want = {0, 0};
    if (h.nptr != want.count || (want.count && h.ptroff != want.offset) || h.poolsize < 0) abort();
    if (want.count && h.poolsize == 0) abort();
    if (!readat(fp, h.offset, rec[s], h.size)) { ok = 0; break; }
    if (h.poolsize) {
      pool[s] = (char *)malloc((size_t)h.poolsize + 1);
      if (!pool[s] || fread(pool[s], 1, h.poolsize, fp) != (size_t)h.poolsize) { ok = 0; break; }
      pool[s][h.poolsize] = 0;  // every string ends inside the block
      poolsize[s] = h.poolsize;
      for (int i = 0; i < h.nptr; i++) {
        unsigned char *f = rec[s] + h.ptroff + 4 * i;
        int off;
        memcpy(&off, f, 4);
        if (off < 0 || off >= h.poolsize) abort();
        char *p = pool[s] + off;
        memcpy(f, &p, 4);
      }
    }
    if (category == LC_COLLATE &&
        !collate_fits(*(struct m_collate *)(void *)rec[0], pool[0], poolsize[0]))
      abort();
  }
  fclose(fp);
  if (!ok) {
    free(pool[0]);
    free(pool[1]);
    return 0;
  }
  for (int s = 0; s < 2 && e.rec[s]; s++) {
    memcpy(e.rec[s], rec[s], e.recsize[s]);
    free(e.pool[s]);
    e.pool[s] = pool[s];
  }
  if (category == LC_COLLATE) m_collend = pool[0] + poolsize[0];
  e.changed = 0;
  return 1;
}
