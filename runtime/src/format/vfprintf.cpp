// The formatting engine with floating point.
#include "format_int.h"

extern "C" int vfprintf(FILE *fp, const char *fmt, va_list ap) {
  return fmt::engine<true>(fp, fmt, ap);
}
