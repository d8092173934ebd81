// The error routine that ends the program.
#include <stdlib.h>
#include <zeb/msg.h>
#include "msg_int.h"

extern "C" int m_errmsg(const char *msg, va_list ap) {
  m_errout(msg, ap);
  exit(1);
}
