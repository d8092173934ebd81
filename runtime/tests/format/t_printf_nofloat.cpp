// The formatting engine without floating point: e, E, f, g and G write
// "NO FLOATS" and leave the double on the argument list; everything else is
// the common engine, which sprintf and printf reach through the link choice.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "check.h"

static char out[256];
static int outlen;
static const char *F(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  outlen = vsprintf(out, fmt, ap);
  va_end(ap);
  return out;
}

static int (*volatile snprintf_p)(char *, size_t, const char *, ...) = snprintf;

int main() {
  // 1.5 is 0x3FF80000 00000000: the next %d reads the low word, then the high.
  CHECK_EQ_STR(F("%e|%d|%d", 1.5), "NO FLOATS|0|1073217536");
  CHECK_EQ_INT(outlen, 22);
  // No width or padding; the next argument after the double's words lines up.
  CHECK_EQ_STR(F("[%10.3f]%d%d%s", 2.0, "x"), "[NO FLOATS]01073741824x");
  CHECK_EQ_STR(F("%E %g %G %-8e|", 0), "NO FLOATS NO FLOATS NO FLOATS NO FLOATS|");
  // The shared conversions.
  CHECK_EQ_STR(F("%5d|%-3s|%#x|%+d|%05d", 42, "a", 255, 7, -3), "   42|a  |0xff|+7|-0003");
  CHECK_EQ_STR(F("%c%s%%%q", 'x', "y"), "xy%q");
  int n = -1;
  CHECK_EQ_STR(F("%f%d%d%n", 1.0, &n), "NO FLOATS01072693248");
  CHECK_EQ_INT(n, 20);
  char b[8];
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "%f", 1.0), 9);
  CHECK_EQ_STR(b, "NO FLOA");
  return CHECK_DONE();
}
