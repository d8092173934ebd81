// sprintf and vsprintf: the program's engine on a string stream over buf.
#include <zeb/stdio.h>
#include "../rt.h"

extern "C" {

int vsprintf(char *buf, const char *fmt, va_list ap) {
  FILE f;
  m_stropen(buf, 0x7fffffff, "w", &f);
  int n = m_vfengine(&f, fmt, ap);
  // A failed call ends the string where the output stopped.
  buf[n >= 0 ? n : (int)((char *)f.ptr - buf)] = 0;
  return n;
}

int sprintf(char *buf, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vsprintf(buf, fmt, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
