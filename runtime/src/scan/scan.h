// Private parts of formatted input and number parsing.
#ifndef ZEB_SCAN_AREA_H
#define ZEB_SCAN_AREA_H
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
}  // namespace scan
#endif
