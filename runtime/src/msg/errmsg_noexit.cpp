// The error routine that returns to its caller.
#include <zeb/msg.h>
#include "msg_int.h"

extern "C" int m_errmsg_noexit(const char *msg, va_list ap) { return m_errout(msg, ap); }
