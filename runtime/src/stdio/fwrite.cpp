// fwrite: whole items written, over the putc logic with runs stored into
// the buffer at once ('\n' takes the slow path in text and line mode).
#include <string.h>
#include "stdio_int.h"

extern "C" size_t fwrite(const void *buf, size_t size, size_t n, FILE *fp) {
  if (size == 0 || n == 0) return 0;
  unsigned long long want = (unsigned long long)size * n;
  if (want > 0x7fffffffu) want = 0x7fffffffu;
  const unsigned char *s = (const unsigned char *)buf;
  unsigned long left = (unsigned long)want;
  while (left > 0) {
    if (fp->cnt < 0) {
      bool plain = !(fp->flags & (M_FTEXT | M_FLINE));
      unsigned long room = (unsigned long)-fp->cnt;
      unsigned long k = room < left ? room : left;
      if (!plain) {
        const void *nl = memchr(s, '\n', k);
        if (nl) k = (unsigned long)((const unsigned char *)nl - s);
      }
      if (k) {
        memcpy(fp->ptr, s, k);
        s += k;
        fp->ptr += k;
        fp->cnt += (int)k;
        left -= k;
        continue;
      }
    }
    if (m_flsbuf(*s, fp) == -1) break;
    ++s;
    --left;
  }
  return ((unsigned long)want - left) / size;
}
