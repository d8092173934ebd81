// fgets: at most n - 1 bytes through the first '\n', whole runs at a time.
#include "stdio_int.h"

extern "C" char *fgets(char *buf, int n, FILE *fp) {
  if (n <= 0) return 0;
  char *d = buf;
  int room = n - 1;
  while (room > 0) {
    if (fp->cnt > 0) {
      int k = fp->cnt < room ? fp->cnt : room;
      unsigned char *p = fp->ptr, *e = p + k;
      while (p < e && *p != '\n') *d++ = (char)*p++;
      bool nl = p < e;
      if (nl) *d++ = (char)*p++;
      k = (int)(p - fp->ptr);
      fp->ptr = p;
      fp->cnt -= k;
      room -= k;
      if (nl) break;
      continue;
    }
    int c = m_filbuf(fp);
    if (c == -1) {
      if (d == buf) return 0;
      break;
    }
    *d++ = (char)c;
    --room;
    if (c == '\n') break;
  }
  *d = 0;
  return buf;
}
