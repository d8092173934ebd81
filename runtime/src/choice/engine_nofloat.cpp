// Links the formatting engine whose float conversions print "NO FLOATS".
#include <zeb/stdio.h>
#include "../rt.h"
extern "C" int (*const m_vfengine)(FILE *, const char *, va_list) = m_vfprintf_nofloat;
