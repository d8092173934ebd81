// The formatting engine without floating point: e, E, f, g and G write
// "NO FLOATS" and leave their argument on the list.
#include <zeb/stdio.h>
#include "format_int.h"

extern "C" int m_vfprintf_nofloat(FILE *fp, const char *fmt, va_list ap) {
  return fmt::engine<false>(fp, fmt, ap);
}
