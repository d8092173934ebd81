// The basic string functions.
#include <string.h>
#include <zeb/misc.h>
#include "string_int.h"

namespace {
typedef char v16 __attribute__((vector_size(16)));

// Sixteen bytes at a time from an aligned address (an aligned block never
// crosses a page): the bytes before s in the first block are left out.
__attribute__((target("sse2"))) size_t strlenSse2(const char *s) {
  const v16 *p = (const v16 *)((unsigned)s & ~15u);
  unsigned m = (unsigned)__builtin_ia32_pmovmskb128(*p == v16{}) & (~0u << ((unsigned)s & 15));
  while (!m) m = (unsigned)__builtin_ia32_pmovmskb128(*++p == v16{});
  return (size_t)((const char *)p + __builtin_ctz(m) - s);
}
}  // namespace

extern "C" {

size_t strlen(const char *s) {
  static int wide = -1;
  if (__builtin_expect(wide < 0, 0)) wide = m_has_sse2();
  if (wide) return strlenSse2(s);
  const char *p = s;
  for (; (unsigned)p & 3; ++p)
    if (!*p) return (size_t)(p - s);
  // Aligned words never cross a page, so reading past the NUL inside the
  // word that holds it is safe.
  while (!haszero(*(const word *)p)) p += 4;
  while (*p) ++p;
  return (size_t)(p - s);
}

size_t strnlen(const char *s, size_t max) {
  // A NULL s gives 0; the compiler takes s for non-null, so hide the test.
  asm("" : "+r"(s));
  if (!s) return 0;
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

char *strcpy(char *d, const char *s) {
  char *r = d;
  while ((*d++ = *s++) != 0) {}
  return r;
}

// Copies at most n bytes and pads with NULs up to n.
char *strncpy(char *d, const char *s, size_t n) {
  size_t i = 0;
  for (; i < n && s[i]; ++i) d[i] = s[i];
  for (; i < n; ++i) d[i] = 0;
  return d;
}

char *strcat(char *d, const char *s) {
  char *p = d;
  while (*p) ++p;
  while ((*p++ = *s++) != 0) {}
  return d;
}

char *strncat(char *d, const char *s, size_t n) {
  char *p = d;
  while (*p) ++p;
  for (; n && *s; --n) *p++ = *s++;
  *p = 0;
  return d;
}

// Difference of the first differing bytes, taken unsigned.
int strcmp(const char *a, const char *b) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  while (*p && *p == *q) ++p, ++q;
  return *p - *q;
}

int strncmp(const char *a, const char *b, size_t n) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  for (; n; --n, ++p, ++q) {
    if (*p != *q) return *p - *q;
    if (!*p) break;
  }
  return 0;
}

// c is compared as a char; c = 0 finds the terminator.
char *strchr(const char *s, int c) {
  char ch = (char)c;
  for (;; ++s) {
    if (*s == ch) return (char *)s;
    if (!*s) return 0;
  }
}

char *strrchr(const char *s, int c) {
  char ch = (char)c;
  const char *found = 0;
  for (;; ++s) {
    if (*s == ch) found = s;
    if (!*s) return (char *)found;
  }
}

size_t strspn(const char *s, const char *set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    const char *t = set;
    while (*t && *t != s[n]) ++t;
    if (!*t) break;
  }
  return n;
}

size_t strcspn(const char *s, const char *set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    const char *t = set;
    while (*t && *t != s[n]) ++t;
    if (*t) break;
  }
  return n;
}

char *strpbrk(const char *s, const char *set) {
  s += strcspn(s, set);
  return *s ? (char *)s : 0;
}

// An empty needle returns the haystack.
char *strstr(const char *hay, const char *needle) {
  if (!*needle) return (char *)hay;
  for (; *hay; ++hay) {
    if (*hay != *needle) continue;
    const char *h = hay, *n = needle;
    while (*n && *h == *n) ++h, ++n;
    if (!*n) return (char *)hay;
  }
  return 0;
}
}
