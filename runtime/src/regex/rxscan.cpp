// The matcher's byte scans: the next place where a byte, or a literal,
// stands. Sixteen bytes at a time with SSE2 when the processor has it and
// the system keeps its registers; else one at a time.
#include <zeb/misc.h>
#include "regex_int.h"

using rx::Blocks;
using rx::standsAt;

namespace {
typedef unsigned char uchar;
typedef char v16 __attribute__((vector_size(16)));

// 1: SSE2 serves; 0: it does not (or the tests turned it off); -1: not
// asked yet.
int sse2 = -1;

inline bool fast() {
  if (sse2 < 0) sse2 = m_has_sse2();
  return sse2;
}


__attribute__((target("sse2"))) const char *scanSse2(const char *s, uchar c) {
  Blocks b(s, c);
  unsigned hit, end;
  b.masks(hit, end);
  unsigned m = (hit | end) & (~0u << ((uintptr_t)s & 15));
  while (!m) {
    ++b.p;
    b.masks(hit, end);
    m = hit | end;
  }
  return (const char *)b.p + __builtin_ctz(m);
}

__attribute__((target("sse2"))) const char *scanAnySse2(const char *s, const uchar *bytes, unsigned n) {
  v16 pat[8];
  for (unsigned i = 0; i < 8; i++) {
    const char ch = (char)bytes[i < n ? i : 0];
    pat[i] = v16{ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch};
  }
  const v16 *p = (const v16 *)((uintptr_t)s & ~(uintptr_t)15);
  unsigned from = ~0u << ((uintptr_t)s & 15);
  for (;; ++p, from = ~0u) {
    const v16 v = *p;
    v16 any = v == v16{};
    for (unsigned i = 0; i < n; i++) any |= v == pat[i];
    unsigned m = (unsigned)__builtin_ia32_pmovmskb128(any) & from;
    if (m) return (const char *)p + __builtin_ctz(m);
  }
}

// Every place of text[key] before the terminator is tried in turn, without
// starting over after a place that does not fit.
__attribute__((target("sse2"))) const char *findSse2(const char *q, const uchar *text, unsigned len,
                                                     unsigned key) {
  Blocks b(q, text[key]);
  unsigned hit, end;
  b.masks(hit, end);
  unsigned from = ~0u << ((uintptr_t)q & 15);
  hit &= from;
  end &= from;
  for (;;) {
    if (end) hit &= (end & -end) - 1;   // only the places before the terminator
    for (; hit; hit &= hit - 1) {
      const uchar *a = (const uchar *)b.p + __builtin_ctz(hit) - key;
      if (standsAt(a, text, len)) return (const char *)a;
    }
    if (end) return nullptr;
    ++b.p;
    b.masks(hit, end);
  }
}
}  // namespace

namespace rx {
bool wideScans() { return fast(); }

const char *scan(const char *s, unsigned char c) {
  if (fast()) return scanSse2(s, c);
  while (*s && (uchar)*s != c) s++;
  return s;
}

const char *scanAny(const char *s, const unsigned char *bytes, unsigned n) {
  if (fast()) return scanAnySse2(s, bytes, n);
  for (;; s++) {
    uchar c = (uchar)*s;
    if (!c) return s;
    for (unsigned i = 0; i < n; i++)
      if (c == bytes[i]) return s;
  }
}

const char *findLit(const char *s, const unsigned char *text, unsigned len, unsigned key) {
  for (unsigned i = 0; i < key; i++)
    if (!s[i]) return nullptr;
  // s up to the place of text[key] holds no NUL, so neither does the text
  // from key bytes before that place.
  const char *q = s + key;
  if (fast()) return findSse2(q, text, len, key);
  for (;; q++) {
    while (*q && (uchar)*q != text[key]) q++;
    if (!*q) return nullptr;
    if (standsAt((const uchar *)q - key, text, len)) return q - key;
  }
}

void plainScan(bool plain) { sse2 = plain ? 0 : m_has_sse2(); }
}  // namespace rx
