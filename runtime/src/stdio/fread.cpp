// fread: whole items read, over the getc logic with runs taken from the
// buffer at once; in binary mode, when the buffer is empty at a buffer
// boundary of the file, whole buffers are read straight into the caller's
// memory.
#include <string.h>
#include <unistd.h>
#include "stdio_int.h"

namespace {
// Reads whole buffers' worth (k bytes) straight into d when fp's buffer is
// empty at a buffer boundary: the bytes read, or 0 when that cannot be done
// (or at end of file or error, which set the flags).
unsigned long readin(FILE *fp, unsigned char *d, unsigned long left) {
  if ((fp->flags & (M_FTEXT | M_FSTRING)) || !fp->base) return 0;
  unsigned long size = (unsigned long)(fp->end - fp->base);
  if (left < size || fp->ptr != fp->mark || fp->ungot != -1 || fp->crnext != -1) return 0;
  long off = lseek(fp->fd, 0, SEEK_CUR);
  if (off >= 0 && (unsigned long)off % size != 0) return 0;
  // Waiting line-buffered output (a prompt) goes out before any read.
  if (m_linepend) {
    for (unsigned i = 0; i < M_NSTREAMS; ++i)
      if (m_linepend & (1u << i)) m_flushout(&m_iob[i]);
  }
  unsigned long k = left - left % size;
  int n = read(fp->fd, d, k > 0x40000000ul ? 0x40000000u : (unsigned)k);
  fp->ptr = fp->mark = fp->low = fp->base;
  fp->cnt = 0;
  if (n <= 0) {
    fp->flags |= n < 0 ? M_FERR : M_FEOF;
    return 0;
  }
  return (unsigned long)n;
}
}  // namespace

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
    if ((fp->flags & (M_FINUSE | M_FCHOSEN)) == (M_FINUSE | M_FCHOSEN) && !(fp->flags & (M_FEOF | M_FERR)) &&
        fp->ptr == fp->mark) {
      unsigned long k = readin(fp, d, left);
      if (k) {
        d += k;
        left -= k;
        continue;
      }
      if (fp->flags & (M_FEOF | M_FERR)) break;
    }
    int c = m_filbuf(fp);
    if (c == -1) break;
    *d++ = (unsigned char)c;
    --left;
  }
  return ((unsigned long)want - left) / size;
}
