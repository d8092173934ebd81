// Links the error routine that returns.
#include <zeb/msg.h>
#include "../rt.h"
extern "C" int (*const m_errfunc)(const char *, va_list) = m_errmsg_noexit;
