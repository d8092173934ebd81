// String streams over a caller's buffer: no descriptor, binary, never
// beyond size bytes.
#include "stdio_int.h"

extern "C" FILE *m_stropen(char *buf, int size, const char *mode, FILE *fp) {
  m_fileinit(fp, -1, M_FINUSE | M_FSTRING | M_FCHOSEN);
  if (size < 0) size = 0;
  unsigned char *b = (unsigned char *)buf;
  fp->base = fp->ptr = fp->low = b;
  fp->end = b + size;
  if (mode && mode[0] == 'w') {
    fp->mark = b;
    fp->cnt = -size;
  } else {
    fp->mark = b + size;
    fp->cnt = size;
  }
  return fp;
}
