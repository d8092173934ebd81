// m_fgets: a line with a status telling how it ended.
#include "stdio_int.h"

extern "C" int m_fgets(char *buf, unsigned size, FILE *fp) {
  if (size == 0) return 3;
  // The flags tell how a read ended; those set before this call are put
  // back afterwards, as reading clears neither.
  unsigned before = fp->flags & (M_FEOF | M_FERR);
  fp->flags &= ~(M_FEOF | M_FERR);
  unsigned char *d = (unsigned char *)buf;
  unsigned room = size - 1;
  int status = 3;
  while (room > 0) {
    if (fp->cnt > 0) {
      unsigned k = (unsigned)fp->cnt < room ? (unsigned)fp->cnt : room;
      unsigned char *p = fp->ptr, *e = p + k;
      unsigned char c = 1;
      while (p < e && (c = *p) != '\n' && c != 0) *d++ = *p++;
      bool stop = p < e;
      if (stop) *d++ = *p++;
      k = (unsigned)(p - fp->ptr);
      fp->ptr = p;
      fp->cnt -= (int)k;
      room -= k;
      if (stop) {
        status = c == '\n' ? 0 : 4;
        break;
      }
      continue;
    }
    int c = m_filbuf(fp);
    if (c == -1) {
      status = (fp->flags & M_FERR) ? 5 : d == (unsigned char *)buf ? 1 : 2;
      break;
    }
    *d++ = (unsigned char)c;
    --room;
    if (c == '\n' || c == 0) {
      status = c ? 0 : 4;
      break;
    }
  }
  *d = 0;
  fp->flags |= before;
  return status;
}
