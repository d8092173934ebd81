// The checked number readers that tools use for option values: a number
// with text behind it (when the caller takes no end pointer) or out of range
// is reported through m_error.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <zeb/getnum.h>
#include <zeb/msg.h>
#include "scan_int.h"

extern "C" {

void *m_getnum(void *result, const char *str, char **end, int base,
               long (*conv)(const char *, char **, int), long min, long max,
               const char *rangemsg) {
  // strtol and strtoul leave the end unset for a bad base: no number read.
  char *e = (char *)str;
  errno = 0;
  *(long *)result = conv(str, &e, base);
  if (end) {
    *end = e;
  } else if (*e) {
    errno = EINVAL;
    m_error("3640##Badly formed number in \"%s\"", str);
    errno = EINVAL;
    return 0;
  }
  if (errno == ERANGE) {
    m_error(rangemsg, str, min, max);
    errno = ERANGE;
    return 0;
  }
  return result;
}

long *m_getlong(long *result, const char *str, char **end, int base) {
  return (long *)m_getnum(result, str, end, base, strtol, LONG_MIN, LONG_MAX,
                          "3638##Number \"%s\" not in range %ld..%ld");
}

static long ulconv(const char *s, char **end, int base) {
  return (long)strtoul(s, end, base);
}

unsigned long *m_getulong(unsigned long *result, const char *str, char **end, int base) {
  static const char msg[] = "3639##Number \"%s\" not in range %lu..%lu";
  if (str[0] == '-') {
    errno = ERANGE;
    m_error(msg, str, 0UL, 4294967295UL);
    errno = ERANGE;
    return 0;
  }
  return (unsigned long *)m_getnum(result, str, end, base, ulconv, 0, (long)4294967295UL, msg);
}

}  // extern "C"
