// fputs and puts: 0, or -1 at the first character that fails.
#include <stdio.h>

extern "C" {

int fputs(const char *s, FILE *fp) {
  for (; *s; ++s)
    if (putc((unsigned char)*s, fp) == -1) return -1;
  return 0;
}

int puts(const char *s) {
  if (fputs(s, stdout) < 0) return -1;
  return putc('\n', stdout) == -1 ? -1 : 0;
}
}
