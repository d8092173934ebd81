// The report both error routines write: "prog: text[: system text]\n".
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zeb/msg.h>
#include "../rt.h"
#include "msg_int.h"

char *m_progname = 0;

int m_errout(const char *msg, va_list ap) {
  // Taken before anything else, since the lookup and the stream calls below may change errno.
  int saved = errno;
  const char *text = m_strmsg(msg);
  // The mark is tested after the catalog lookup, so it must lead the text itself, behind any
  // "number##" prefix.
  bool syserr = *text == '!';
  if (syserr) ++text;
  if (m_progname) {
    fputs(m_progname, stderr);
    fputs(": ", stderr);
  }
  m_vfengine(stderr, text, ap);
  if (syserr) {
    const char *s = strerror(saved);
    if (*s) {
      fputs(": ", stderr);
      fputs(s, stderr);
    } else {
      fprintf(stderr, ": errno = %d", saved);
    }
  }
  fputc('\n', stderr);
  fflush(stderr);
  errno = saved;
  return saved;
}
