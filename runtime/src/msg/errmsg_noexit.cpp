// The error routine that returns to its caller.
#include <errno.h>
#include <zeb/msg.h>
#include "msgint.h"

extern "C" int m_errmsg_noexit(const char *msg, va_list ap) {
  int e = m_errout(msg, ap);
  errno = e;
  return e;
}
