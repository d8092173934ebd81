// m_warn: a report with the system's error text that never ends the program.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zeb/msg.h>
#include "../rt.h"

extern "C" int m_warn(const char *fmt, ...) {
  int saved = errno;
  int n = 0, r;
  if (m_progname) {
    r = fprintf(stderr, "%s: ", m_progname);
    if (r > 0) n += r;
  }
  va_list ap;
  va_start(ap, fmt);
  r = m_vfengine(stderr, fmt, ap);
  va_end(ap);
  if (r > 0) n += r;
  const char *s = strerror(saved);
  r = *s ? fprintf(stderr, ": %s\n", s) : fprintf(stderr, ": error %d\n", saved);
  if (r > 0) n += r;
  fflush(stderr);
  errno = saved;
  return n;
}
