// Private parts of formatted input and number parsing.
#ifndef ZEB_SCAN_INT_H
#define ZEB_SCAN_INT_H
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>

extern "C" {
// The scanf engine: items assigned, or -1 when none was.
int m_scanf(FILE *fp, const char *format, va_list ap);
}
#include <zeb/msg.h>

namespace scan {
// Value of c as a digit of base, or -1: letters count 10..35 in either case.
inline int digitval(int c, int base) {
  int v;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
  else return -1;
  return v < base ? v : -1;
}

// After the white space: one sign, then the base from the prefix when base is
// 0 or 1 ("0x" 16, "0" 8, else 10), or a "0x" skipped for base 16. Returns
// the position of the first digit; *zero is where the number ends when no
// digit follows: just behind the '0' of a prefix (it is the number 0), else
// NULL (no number at all).
inline const unsigned char *prefix(const unsigned char *p, int *base, bool *neg,
                                   const unsigned char **zero) {
  *neg = false;
  *zero = 0;
  if (*p == '+' || *p == '-') *neg = *p++ == '-';
  bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (*base <= 1) {
    if (hex) {
      *base = 16;
      *zero = p + 1;
      p += 2;
    } else if (p[0] == '0') {
      *base = 8;
      *zero = ++p;
    } else {
      *base = 10;
    }
  } else if (*base == 16 && hex) {
    *zero = p + 1;
    p += 2;
  }
  return p;
}
}  // namespace scan
#endif
