// Block copies and fills. GCC calls these on its own, so no loop here may
// become a call of them (string_int.h turns that off): long blocks go by the
// string instructions, short ones by words.
#include <string.h>
#include "string_int.h"

namespace {
// Forwards with the string instructions: each word is read before its place
// is written, so a destination below an overlapping source is safe too.
inline void *repCopy(void *d, const void *s, size_t n) {
  void *r = d;
  size_t words = n >> 2;
  asm volatile("cld\n\trep movsl\n\tmovl %3, %%ecx\n\trep movsb"
               : "+D"(d), "+S"(s), "+c"(words)
               : "r"(n & 3)
               : "memory", "cc");
  return r;
}
}  // namespace

extern "C" {

void *memcpy(void *d, const void *s, size_t n) {
  void *r = d;
  unsigned char *q = (unsigned char *)d;
  const unsigned char *p = (const unsigned char *)s;
  auto w = [&](size_t at) { *(word *)(q + at) = *(const word *)(p + at); };
  if (n <= 32) {
    // A fixed set of word moves for each class of length (the two halves
    // may overlap): no loop whose end the processor cannot foresee.
    if (n >= 16) {
      w(0), w(4), w(8), w(12);
      w(n - 16), w(n - 12), w(n - 8), w(n - 4);
    } else if (n >= 8) {
      w(0), w(4), w(n - 8), w(n - 4);
    } else if (n >= 4) {
      w(0), w(n - 4);
    } else if (n) {
      q[0] = p[0];
      q[n / 2] = p[n / 2];
      q[n - 1] = p[n - 1];
    }
    return r;
  }
  if (n < 256) {
    // Short copies by words, four at a time (the string instructions take
    // long to start), the last sixteen bytes moved as one piece.
    size_t i = 0;
    for (; i + 16 < n; i += 16) {
      word a = *(const word *)(p + i), b = *(const word *)(p + i + 4);
      word c = *(const word *)(p + i + 8), e = *(const word *)(p + i + 12);
      *(word *)(q + i) = a;
      *(word *)(q + i + 4) = b;
      *(word *)(q + i + 8) = c;
      *(word *)(q + i + 12) = e;
    }
    w(n - 16), w(n - 12), w(n - 8), w(n - 4);
    return r;
  }
  return repCopy(d, s, n);
}

void *memset(void *d, int c, size_t n) {
  void *r = d;
  unsigned v = (unsigned char)c;
  v *= 0x01010101u;
  size_t words = n >> 2;
  asm volatile("cld\n\trep stosl\n\tmovl %3, %%ecx\n\trep stosb"
               : "+D"(d), "+c"(words)
               : "a"(v), "r"(n & 3)
               : "memory", "cc");
  return r;
}

// Forwards when d < s, backwards when d > s; whole words where it can.
void *memmove(void *d, const void *s, size_t n) {
  if (d == s || n == 0) return d;
  unsigned char *dd = (unsigned char *)d;
  const unsigned char *ss = (const unsigned char *)s;
  if (dd + n <= ss || ss + n <= dd) return memcpy(d, s, n);
  if (dd < ss) return repCopy(d, s, n);  // forwards over an overlap
  unsigned char *q = (unsigned char *)d + n;
  const unsigned char *p = (const unsigned char *)s + n;
  for (; n & 3; --n) *--q = *--p;
  for (; n; n -= 4) {
    q -= 4;
    p -= 4;
    *(word *)q = *(const word *)p;
  }
  return d;
}

// -1, 0 or 1, bytes compared unsigned. Equal words are passed four bytes at
// a time; the first word that differs is compared byte by byte.
int memcmp(const void *a, const void *b, size_t n) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  for (; n >= 4 && *(const word *)p == *(const word *)q; n -= 4, p += 4, q += 4) {
  }
  for (; n; --n, ++p, ++q)
    if (*p != *q) return *p < *q ? -1 : 1;
  return 0;
}

// Four bytes at a time once aligned: a word holds the byte when the word
// XORed with the byte repeated has a zero byte.
void *memchr(const void *s, int c, size_t n) {
  const unsigned char *p = (const unsigned char *)s;
  unsigned char ch = (unsigned char)c;
  for (; n && ((unsigned)p & 3); --n, ++p)
    if (*p == ch) return (void *)p;
  // A word at a time while no byte of it is c.
  unsigned pat = ch * 0x01010101u;
  for (; n >= 4; n -= 4, p += 4)
    if (haszero(*(const word *)p ^ pat)) break;
  for (; n; --n, ++p)
    if (*p == ch) return (void *)p;
  return 0;
}

// Pointer just after the copied c, or NULL when c is not among the n bytes.
void *memccpy(void *d, const void *s, int c, size_t n) {
  const unsigned char *at = (const unsigned char *)memchr(s, c, n);
  size_t k = at ? (size_t)(at - (const unsigned char *)s) + 1 : n;
  memcpy(d, s, k);
  return at ? (unsigned char *)d + k : 0;
}
}
