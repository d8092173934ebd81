// gets: a line of standard input without its '\n'. The caller's buffer has
// no size: at most M_GETSMAX - 1 bytes are stored, and the rest of a longer
// line comes with the next call.
#include <stdio.h>
#include <zeb/stdio.h>

extern "C" char *gets(char *buf) {
  char *d = buf, *e = buf + M_GETSMAX - 1;
  int c = 0;
  while (d < e && (c = getc(stdin)) != -1 && c != '\n') *d++ = (char)c;
  if (c == -1 && d == buf) return 0;
  *d = 0;
  return buf;
}
