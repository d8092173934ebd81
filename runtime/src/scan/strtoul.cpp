// strtoul: a '-' sign or a value above 0xFFFFFFFF gives ERANGE and
// 0xFFFFFFFF; the digits are consumed either way.
#include <errno.h>
#include <stdlib.h>
#include "scan_int.h"

extern "C" unsigned long strtoul(const char *s, char **end, int base) {
  if (base < 0 || base > 36) return 0;
  const unsigned char *p = (const unsigned char *)s;
  while (isspace(*p)) ++p;
  bool neg;
  const unsigned char *zero;
  p = scan::prefix(p, &base, &neg, &zero);
  const unsigned char *digits = p;
  const unsigned long limit = 0xFFFFFFFFUL / base;
  const unsigned rem = (unsigned)(0xFFFFFFFFUL % base);
  unsigned long acc = 0;
  bool over = false;
  for (int d; (d = scan::digitval(*p, base)) >= 0; ++p) {
    if (acc < limit || (acc == limit && (unsigned)d <= rem)) acc = acc * base + d;
    else over = true;
  }
  if (p == digits) {
    // No digit: the '0' of a prefix is the number, else there is none and
    // the end stays at the start of the string.
    if (end) *end = (char *)(zero ? zero : (const unsigned char *)s);
    return 0;
  }
  if (end) *end = (char *)p;
  if (neg || over) {
    errno = ERANGE;
    return 0xFFFFFFFFUL;
  }
  return acc;
}
