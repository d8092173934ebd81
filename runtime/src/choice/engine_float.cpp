// Links the formatting engine with floating point.
#include "../rt.h"
extern "C" int (*const m_vfengine)(FILE *, const char *, va_list) = vfprintf;
