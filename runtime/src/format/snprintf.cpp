// snprintf and vsnprintf: at most n - 1 characters and a NUL go into buf
// (nothing when n is 0); the result is the full length of the output.
#include <zeb/stdio.h>
#include "../rt.h"

extern "C" {

int vsnprintf(char *buf, size_t n, const char *fmt, va_list ap) {
  static char none[1];
  FILE f;
  // The string stream takes at most n - 1 bytes; the engine counts the rest.
  int room = n == 0 ? 0 : (n - 1 > 0x7fffffffU ? 0x7fffffff : (int)(n - 1));
  m_stropen(n ? buf : none, room, "w", &f);
  int len = m_vfengine(&f, fmt, ap);
  // A failed call ends the string where the output stopped.
  int at = len >= 0 ? len : (int)((char *)f.ptr - buf);
  if (n) buf[at < room ? at : room] = 0;
  return len;
}

int snprintf(char *buf, size_t n, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int len = vsnprintf(buf, n, fmt, ap);
  va_end(ap);
  return len;
}

}  // extern "C"
