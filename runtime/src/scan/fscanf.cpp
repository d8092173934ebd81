// scanf, fscanf and vfscanf: the scanf engine on a stream.
#include "scan_int.h"

extern "C" {

int vfscanf(FILE *fp, const char *format, va_list ap) {
  return m_scanf(fp, format, ap);
}

int fscanf(FILE *fp, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = m_scanf(fp, format, ap);
  va_end(ap);
  return n;
}

int scanf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = m_scanf(stdin, format, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
