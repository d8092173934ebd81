// sscanf and vsscanf: the scanf engine on a string stream over s.
#include <string.h>
#include <zeb/stdio.h>
#include "scan_int.h"

extern "C" {

int vsscanf(const char *s, const char *format, va_list ap) {
  FILE f;
  m_stropen((char *)s, (int)strlen(s), "r", &f);
  return m_scanf(&f, format, ap);
}

int sscanf(const char *s, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vsscanf(s, format, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
