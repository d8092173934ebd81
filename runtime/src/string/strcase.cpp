// Comparisons without regard to case, through the locale's tables: a byte
// the class table marks lower case is mapped to upper case by the case table.
#include "string_int.h"
#include <ctype.h>
#include <string.h>

namespace {
inline unsigned upcase(unsigned char c) {
  return (m_ctype[c + 1] & _M_LOWER) ? m_caseswap[c] : c;
}
}  // namespace

extern "C" {

int strcasecmp(const char *a, const char *b) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  for (;; ++p, ++q) {
    unsigned x = upcase(*p), y = upcase(*q);
    if (x != y || !*p) return (int)x - (int)y;
  }
}

int strncasecmp(const char *a, const char *b, size_t n) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  for (; n; --n, ++p, ++q) {
    unsigned x = upcase(*p), y = upcase(*q);
    if (x != y || !*p) return (int)x - (int)y;
  }
  return 0;
}
}
