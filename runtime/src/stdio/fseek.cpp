// Positioning: a seek that lands inside the data still in the buffer only
// moves ptr; any other seek goes to the descriptor and empties the buffer.
#include <errno.h>
#include <unistd.h>
#include "stdio_int.h"

namespace {
// Characters already taken from the buffer that the caller has not been
// given yet: a pushback and a byte held by the CR look-ahead.
inline long heldback(FILE *fp) {
  return (fp->ungot != -1) + (fp->crnext != -1 && fp->crnext != '\n');
}
}  // namespace

extern "C" {

int fseek(FILE *fp, long offset, int whence) {
  if (!(fp->flags & M_FINUSE)) {
    errno = EBADF;
    return -1;
  }
  if (whence < SEEK_SET || whence > SEEK_END) {
    errno = EINVAL;
    return -1;
  }
  if (fp->ptr > fp->mark && !(fp->flags & M_FSTRING) && m_fflush1(fp) < 0) return -1;
  long held = heldback(fp);
  fp->ungot = -1;
  fp->crnext = -1;
  fp->flags &= ~M_FEOF;
  fp->cnt = 0;

  // Distance of the target from mark, the buffer position of the
  // descriptor's offset; in 64 bits, so that no offset wraps into the
  // buffer.
  long long dist = 0;
  bool near = whence != SEEK_END;
  if (fp->flags & M_FSTRING) {
    if (whence == SEEK_SET) dist = (long long)offset - (fp->mark - fp->base);
    else if (whence == SEEK_CUR) dist = (long long)(fp->ptr - fp->mark) - held + offset;
    else dist = (long long)offset + (fp->end - fp->mark);
    if (fp->ptr <= fp->mark && dist <= 0 && -dist <= fp->mark - fp->low) {
      fp->ptr = fp->mark + dist;
      return 0;
    }
    errno = EINVAL;
    return -1;
  }
  if (whence == SEEK_SET) {
    long cur = lseek(fp->fd, 0, SEEK_CUR);
    if (cur < 0) near = false;
    else dist = (long long)offset - cur;
  } else if (whence == SEEK_CUR) {
    dist = (long long)(fp->ptr - fp->mark) - held + offset;
  }
  if (near && fp->base && !(fp->flags & M_FTTY) && dist <= 0 &&
      -dist <= fp->mark - fp->low) {
    fp->ptr = fp->mark + dist;
    return 0;
  }
  if (whence == SEEK_CUR && dist != (long)dist) {  // before the start of any file
    errno = EINVAL;
    return -1;
  }
  long r = whence == SEEK_CUR ? lseek(fp->fd, (long)dist, SEEK_CUR) : lseek(fp->fd, offset, whence);
  if (r < 0) return -1;
  if (fp->base) {
    // Keep buffer boundaries on multiples of the buffer size in the file.
    fp->ptr = fp->mark = fp->low = fp->base + (unsigned long)r % (unsigned long)(fp->end - fp->base);
  }
  return 0;
}

long ftell(FILE *fp) {
  if (!(fp->flags & M_FINUSE)) {
    errno = EBADF;
    return -1;
  }
  if (fp->flags & M_FSTRING) return (long)(fp->ptr - fp->base) - heldback(fp);
  long off = lseek(fp->fd, 0, SEEK_CUR);
  if (off < 0) return -1;
  return off + (long)(fp->ptr - fp->mark) - heldback(fp);
}

void rewind(FILE *fp) {
  fseek(fp, 0, SEEK_SET);
  fp->flags &= ~(M_FEOF | M_FERR);
}

int fgetpos(FILE *fp, fpos_t *pos) {
  long p = ftell(fp);
  if (p < 0) return -1;
  *pos = p;
  return 0;
}

int fsetpos(FILE *fp, const fpos_t *pos) { return fseek(fp, *pos, SEEK_SET); }
}
