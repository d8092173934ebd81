// fread: whole items read, over the getc logic with runs taken from the
// buffer at once.
#include <string.h>
#include "stdio_int.h"

extern "C" size_t fread(void *buf, size_t size, size_t n, FILE *fp) {
  if (size == 0 || n == 0) return 0;
  unsigned long long want = (unsigned long long)size * n;
  if (want > 0x7fffffffu) want = 0x7fffffffu;
  unsigned char *d = (unsigned char *)buf;
  unsigned long left = (unsigned long)want;
  while (left > 0) {
    if (fp->cnt > 0) {
      unsigned long k = (unsigned long)fp->cnt < left ? (unsigned long)fp->cnt : left;
      memcpy(d, fp->ptr, k);
      d += k;
      fp->ptr += k;
      fp->cnt -= (int)k;
      left -= k;
      continue;
    }
    int c = m_filbuf(fp);
    if (c == -1) break;
    *d++ = (unsigned char)c;
    --left;
  }
  return ((unsigned long)want - left) / size;
}
