// printf, fprintf and vprintf: the program's engine on a stream.
#include "../rt.h"

extern "C" {

int printf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = m_vfengine(stdout, fmt, ap);
  va_end(ap);
  return n;
}

int fprintf(FILE *fp, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = m_vfengine(fp, fmt, ap);
  va_end(ap);
  return n;
}

int vprintf(const char *fmt, va_list ap) {
  return m_vfengine(stdout, fmt, ap);
}

}  // extern "C"
