// m_error: the report goes through the error routine the program linked.
#include <zeb/msg.h>
#include "../rt.h"

extern "C" void m_error(const char *msg, ...) {
  va_list ap;
  va_start(ap, msg);
  m_errfunc(msg, ap);
  va_end(ap);
}
