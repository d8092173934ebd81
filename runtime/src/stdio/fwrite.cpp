// fwrite, and the run writer that fwrite and fputs share: runs of bytes are
// copied into the buffer at once ('\n' takes the slow path in text and line
// mode, for its CR and its flush), and in binary mode whole buffers' worth
// of a run go to the system in one write from the caller's bytes when the
// buffer is empty at a buffer boundary of the file.
#include <string.h>
#include <unistd.h>
#include "stdio_int.h"

namespace {
// Whether fp may write whole buffers straight from the caller: a buffered
// binary stream that is not line buffered, with nothing pending either way
// and the descriptor at a multiple of the buffer size (or not seekable).
bool direct(FILE *fp) {
  if ((fp->flags & (M_FTEXT | M_FLINE | M_FSTRING)) || !fp->base) return false;
  if (fp->ptr != fp->base || fp->mark != fp->base || fp->ungot != -1 || fp->crnext != -1)
    return false;
  long off = lseek(fp->fd, 0, SEEK_CUR);
  return off < 0 || (unsigned long)off % (unsigned long)(fp->end - fp->base) == 0;
}

// Writes n bytes straight to the descriptor, skipping a ^Z that a device
// refuses as the buffer's writer does: the bytes written, with the error
// flag set when the system took fewer.
unsigned long writeout(FILE *fp, const unsigned char *s, unsigned long n) {
  const unsigned char *p = s, *e = s + n;
  while (p < e) {
    unsigned long k = (unsigned long)(e - p);
    int w = write(fp->fd, p, k > 0x40000000ul ? 0x40000000u : (unsigned)k);
    if (w > 0) p += w;
    if (p >= e) break;
    if (w >= 0 && *p == stream::CTRLZ) {
      ++p;
      continue;
    }
    fp->flags |= M_FERR;
    break;
  }
  return (unsigned long)(p - s);
}
}  // namespace

extern "C" unsigned long m_putrun(const unsigned char *s, unsigned long n, FILE *fp) {
  unsigned long left = n;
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
    } else if ((fp->flags & (M_FINUSE | M_FCHOSEN)) == (M_FINUSE | M_FCHOSEN) && fp->base &&
               !(fp->flags & (M_FTEXT | M_FLINE | M_FSTRING))) {
      // A full buffer goes out first; then whole buffers of the run may go
      // straight to the system.
      if (fp->ptr == fp->end && fp->mark < fp->ptr) m_flushout(fp);
      unsigned long size = (unsigned long)(fp->end - fp->base);
      if (left >= size && direct(fp)) {
        unsigned long k = left - left % size;
        unsigned long w = writeout(fp, s, k);
        s += w;
        left -= w;
        if (w < k) break;
        continue;
      }
    }
    if (m_flsbuf(*s, fp) == -1) break;
    ++s;
    --left;
  }
  return n - left;
}

extern "C" size_t fwrite(const void *buf, size_t size, size_t n, FILE *fp) {
  if (size == 0 || n == 0) return 0;
  unsigned long long want = (unsigned long long)size * n;
  if (want > 0x7fffffffu) want = 0x7fffffffu;
  return m_putrun((const unsigned char *)buf, (unsigned long)want, fp) / size;
}
