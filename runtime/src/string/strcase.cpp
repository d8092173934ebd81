// Comparisons without regard to case, through the locale's tables: a byte
// the class table marks lower case is mapped to upper case by the case table.
#include <ctype.h>
#include <string.h>
#include "string_int.h"

extern "C" {

int strcasecmp(const char *a, const char *b) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  for (;; ++p, ++q) {
    int x = toupper(*p), y = toupper(*q);
    if (x != y || !*p) return x - y;
  }
}

int strncasecmp(const char *a, const char *b, size_t n) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  for (; n; --n, ++p, ++q) {
    int x = toupper(*p), y = toupper(*q);
    if (x != y || !*p) return x - y;
  }
  return 0;
}
}
