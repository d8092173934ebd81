// strtol, atoi and atol. The digits are gathered as a negative number so
// that LONG_MIN needs no special case.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include "scan_int.h"

extern "C" {

long strtol(const char *s, char **end, int base) {
  if (base < 0 || base > 36) return 0;
  const unsigned char *p = (const unsigned char *)s;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool neg;
  const unsigned char *zero;
  p = scan::prefix(p, &base, &neg, &zero);
  const unsigned char *digits = p;
  const long limit = LONG_MIN / base;     // not below this before a step
  const int rem = -(int)(LONG_MIN % base);  // the last digit allowed at the limit
  long acc = 0;
  bool over = false;
  for (int d; (d = scan::digitval(*p, base)) >= 0; ++p) {
    if (acc > limit || (acc == limit && d <= rem)) acc = acc * base - d;
    else over = true;
  }
  if (p == digits) {
    // No digit: the '0' of a prefix is the number, else there is none and
    // the end stays at the start of the string.
    if (end) *end = (char *)(zero ? zero : (const unsigned char *)s);
    return 0;
  }
  if (end) *end = (char *)p;
  if (!neg) {
    if (acc == LONG_MIN) over = true;
    else acc = -acc;
  }
  if (over) {
    errno = ERANGE;
    return neg ? LONG_MIN : LONG_MAX;
  }
  return acc;
}

int atoi(const char *s) { return (int)strtol(s, 0, 10); }

long atol(const char *s) { return strtol(s, 0, 10); }

}  // extern "C"
