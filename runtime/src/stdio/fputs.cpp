// fputs and puts: 0, or -1 at the first character that fails.
#include <string.h>
#include "stdio_int.h"

extern "C" {

int fputs(const char *s, FILE *fp) {
  unsigned long n = strlen(s);
  // A binary string that fits the room left: one copy.
  if (fp->cnt < 0 && n <= (unsigned long)-fp->cnt && !(fp->flags & (M_FTEXT | M_FLINE))) {
    memcpy(fp->ptr, s, n);
    fp->ptr += n;
    fp->cnt += (int)n;
    return 0;
  }
  return m_putrun((const unsigned char *)s, n, fp) == n ? 0 : -1;
}

int puts(const char *s) {
  if (fputs(s, stdout) < 0) return -1;
  return putc('\n', stdout) == -1 ? -1 : 0;
}
}
