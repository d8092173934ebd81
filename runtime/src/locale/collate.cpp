// strcoll and strxfrm: byte order in the built-in collation, otherwise the
// weights of the loaded LC_COLLATE record.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/locale.h>
#include <zeb/msg.h>
#include "locale_int.h"

namespace {
// Whether strings collate in byte order: the built-in locale, or a locale
// without a usable LC_COLLATE file.
bool bytecoll() {
  m_lcentry &e = m_lctab[LC_COLLATE];
  if (e.changed) {
    if (e.posix) e.changed = 0;
    else m_loadlocale(LC_COLLATE);
  }
  return e.posix || m_collate.nlevels <= 0 || !m_collate.weights;
}

// Collects the transformed string; bytes beyond the caller's room are only
// counted.
struct Out {
  char *dst;
  unsigned n, len;
  void put(unsigned char b) {
    if (len < n) dst[len] = (char)b;
    len++;
  }
  void weight(unsigned w) {
    put((unsigned char)(w >> 8));
    put((unsigned char)w);
  }
};

// The number of the multi-character element that starts at s[i] when reading
// forwards (ends there when reading backwards), or -1; *len gets its length.
int element(const unsigned char *s, int slen, int i, bool back, int *len) {
  for (int k = 0; k < m_collate.nelem; k++) {
    const unsigned char *t = (const unsigned char *)m_collate.elems[k] + (back ? 32 : 0);
    int m = (int)strnlen((const char *)t, 32);
    if (m == 0) continue;
    bool hit;
    if (back) {
      hit = m <= i + 1;
      for (int j = 0; hit && j < m; j++) hit = s[i - j] == t[j];
    } else {
      hit = i + m <= slen && memcmp(s + i, t, m) == 0;
    }
    if (hit) {
      *len = m;
      return k;
    }
  }
  return -1;
}

void emit(Out &o, short w) {
  if (w > 0) {
    o.weight((unsigned short)w);
  } else if (w < 0) {
    // An expansion: up to four weights, 0 ends the entry.
    const short *x = m_collate.expand + 4 * -(int)w;
    if (!m_collate.expand || (const char *)(x + 4) > m_collend) return;
    for (int j = 0; j < 4 && x[j]; j++) o.weight((unsigned short)x[j]);
  }
}
}  // namespace

extern "C" {
int m_collxfrm(char *dst, const char *src, unsigned n) {
  Out o{dst, dst ? n : 0, 0};
  const unsigned char *s = (const unsigned char *)src;
  int slen = (int)strlen(src);
  int levels = !m_collate.weights ? 0 : m_collate.nlevels > 2 ? 2 : m_collate.nlevels;
  for (int lev = 0; lev < levels; lev++) {
    bool back = m_collate.levflags[lev] & 0x02;
    int dirbit = back ? 0x02 : 0x01;
    int i = back ? slen - 1 : 0;
    while (back ? i >= 0 : i < slen) {
      const short *ent = m_collate.weights + 3 * s[i];
      int step = 1;
      if (ent[0] & dirbit) {
        int k = element(s, slen, i, back, &step);
        if (k >= 0) ent = m_collate.weights + 3 * (256 + k);
        else step = 1;
      }
      emit(o, ent[1 + lev]);
      i += back ? -step : step;
    }
    o.put(1);
    o.put(1);
  }
  unsigned len = o.len;
  o.put(0);
  return (int)len;
}

size_t strxfrm(char *dst, const char *src, size_t n) {
  if (!dst && n > 0) return (size_t)-1;
  if (bytecoll()) {
    size_t len = strlen(src);
    if (n) strncpy(dst, src, n);
    return len;
  }
  return (size_t)m_collxfrm(dst, src, (unsigned)n);
}

int strcoll(const char *a, const char *b) {
  if (bytecoll()) return strcmp(a, b);
  unsigned la = (unsigned)m_collxfrm(0, a, 0), lb = (unsigned)m_collxfrm(0, b, 0);
  char *xa = (char *)malloc(la + 1), *xb = (char *)malloc(lb + 1);
  int r = 0;
  if (!xa || !xb) {
    fputs(m_msgtext(615, "strcoll error, cannot malloc space.\n", 0), stderr);
  } else {
    m_collxfrm(xa, a, la + 1);
    m_collxfrm(xb, b, lb + 1);
    r = strcmp(xa, xb);
  }
  free(xa);
  free(xb);
  return r;
}
}
