// The stream table, the choice of buffering and the slow paths of getc and
// putc with the text-mode conversions.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include "../fd/fd_int.h"
#include "../start/start_int.h"
#include "stdio_int.h"

using namespace stream;

extern "C" {

FILE m_iob[M_NSTREAMS] = {
  {0, 0, 0, 0, 0, 0, 0, M_FINUSE | M_FTEXT, -1, -1},
  {0, 0, 0, 0, 0, 0, 1, M_FINUSE | M_FTEXT, -1, -1},
  {0, 0, 0, 0, 0, 0, 2, M_FINUSE | M_FTEXT, -1, -1},
};

unsigned m_linepend;

void m_stdinit(FILE *fp) {
  if (isatty(fp->fd)) fp->flags |= M_FTTY;
  else fp->flags &= ~M_FTTY;
  int mode = (fp->flags & M_FTTY) || fp == stderr ? _IOLBF : _IOFBF;
  if (setvbuf(fp, 0, mode, BUFSIZ) != 0) fp->flags |= M_FCHOSEN;  // no memory: unbuffered
}

int setvbuf(FILE *fp, char *buf, int mode, size_t size) {
  m_exit_streams = m_closeall;
  if (!(fp->flags & M_FINUSE) || (fp->flags & M_FCHOSEN)) return -1;
  if (mode == _IONBF) {
    fp->flags |= M_FCHOSEN;
    fp->base = fp->end = fp->ptr = fp->mark = fp->low = 0;
    fp->cnt = 0;
    return 0;
  }
  if ((mode != _IOLBF && mode != _IOFBF) || size == 0) return -1;
  unsigned own = 0;
  if (!buf) {
    buf = (char *)malloc(size);
    if (!buf) return -1;
    own = M_FOWNBUF;
  }
  fp->flags |= (unsigned)mode | own;
  fp->base = (unsigned char *)buf;
  fp->end = fp->base + size;
  // Buffer boundaries fall on multiples of the size in the file.
  long off = lseek(fp->fd, 0, SEEK_CUR);
  if (off < 0) off = 0;
  fp->ptr = fp->mark = fp->low = fp->base + (unsigned long)off % size;
  fp->cnt = 0;
  return 0;
}

void m_flushout(FILE *fp) {
  m_linepend &= ~slotbit(fp);
  fp->cnt = 0;
  if (fp->flags & M_FSTRING) return;
  unsigned char *p = fp->mark, *e = fp->ptr;
  while (p < e) {
    int n = write(fp->fd, p, (unsigned)(e - p));
    if (n > 0) p += n;
    if (p >= e) break;
    if (n >= 0 && *p == CTRLZ) {  // a device that refuses ^Z: skip it
      ++p;
      continue;
    }
    fp->flags |= M_FERR;  // the rest stays pending
    break;
  }
  fp->mark = p;
  if (p == fp->end) fp->ptr = fp->mark = fp->low = fp->base;
}

void m_giveback(FILE *fp) {
  if (fp->ptr < fp->mark) {
    lseek(fp->fd, -(long)(fp->mark - fp->ptr), SEEK_CUR);
    fp->mark = fp->ptr;
  }
  fp->cnt = 0;
}

// Input read ahead (and a pushback or a byte held by the CR look-ahead) goes
// back to a disk file: the descriptor's offset becomes the stream's
// position, so a child or another reader of the file goes on where the
// program stopped reading. The pushback is dropped. Elsewhere (pipes,
// devices) nothing can go back and the input stays in the buffer.
void m_unread(FILE *fp) {
  long held = (fp->ungot != -1) + (fp->crnext != -1 && fp->crnext != '\n');
  long back = (long)(fp->mark - fp->ptr) + held;
  if (back <= 0 || (fp->flags & M_FTTY) || !m_fdseekable(fp->fd)) return;
  long r = lseek(fp->fd, -back, SEEK_CUR);
  if (r < 0) return;
  fp->ungot = fp->crnext = -1;
  fp->cnt = 0;
  // Buffer boundaries stay on multiples of the buffer size in the file.
  if (fp->base) fp->ptr = fp->mark = fp->low = fp->base + (unsigned long)r % (unsigned long)(fp->end - fp->base);
}

int m_fflush1(FILE *fp) {
  if (!(fp->flags & M_FINUSE)) return -1;
  fp->flags &= ~(M_FEOF | M_FERR);
  if (fp->flags & M_FSTRING) return 0;
  if (fp->ptr > fp->mark)
    m_flushout(fp);
  else
    m_unread(fp);
  return (fp->flags & M_FERR) ? -1 : 0;
}
}

namespace {

// The next byte of the descriptor or the buffer, without text conversion.
int rawbyte(FILE *fp) {
  if (!fp->base) {
    if (fp->flags & M_FSTRING) {
      fp->flags |= M_FEOF;
      return -1;
    }
    unsigned char b;
    int n = read(fp->fd, &b, 1);
    if (n <= 0) {
      fp->flags |= n < 0 ? M_FERR : M_FEOF;
      return -1;
    }
    return b;
  }
  if (fp->ptr > fp->mark) {  // own pending output first
    m_flushout(fp);
    if (fp->ptr > fp->mark) return -1;
  }
  if (fp->ptr == fp->mark) {
    if (fp->flags & M_FSTRING) {
      fp->flags |= M_FEOF;
      fp->cnt = 0;
      return -1;
    }
    if (fp->mark == fp->end) fp->ptr = fp->mark = fp->low = fp->base;
    int n = read(fp->fd, fp->mark, (unsigned)(fp->end - fp->mark));
    if (n <= 0) {
      fp->flags |= n < 0 ? M_FERR : M_FEOF;
      fp->cnt = 0;
      return -1;
    }
    fp->mark += n;
  }
  return *fp->ptr++;
}

// The fast path resumes after the byte just returned.
inline int resume(FILE *fp, int c) {
  fp->cnt = fp->base ? readcount(fp) : 0;
  return c;
}

// Unread input is gone once the stream writes; a byte held by the CR
// look-ahead goes back to where it came from.
void dropinput(FILE *fp) {
  fp->ungot = -1;
  if (fp->crnext != -1) {
    if (fp->crnext != '\n') {
      if (fp->base) --fp->ptr;
      else if (!(fp->flags & M_FSTRING)) lseek(fp->fd, -1, SEEK_CUR);
    }
    fp->crnext = -1;
  }
}
}  // namespace

extern "C" {

int m_filbuf(FILE *fp) {
  if (!(fp->flags & M_FINUSE)) return -1;
  if (!(fp->flags & M_FCHOSEN)) m_stdinit(fp);
  if (fp->ungot != -1) {
    int c = fp->ungot;
    fp->ungot = -1;
    return c;
  }
  // Waiting line-buffered output (a prompt) goes out before any read.
  if (m_linepend) {
    for (unsigned i = 0; i < M_NSTREAMS; ++i)
      if (m_linepend & (1u << i)) m_flushout(&m_iob[i]);
  }
  for (;;) {
    int c;
    if (fp->crnext != -1 && fp->crnext != '\n') {
      c = fp->crnext;
      fp->crnext = -1;
    } else {
      c = rawbyte(fp);
      if (c < 0) return -1;
    }
    if (!(fp->flags & M_FTEXT)) return resume(fp, c);
    if (c == CTRLZ) continue;
    if (c != '\r') return resume(fp, c);
    fp->crnext = '\n';  // look-ahead under way
    int d = rawbyte(fp);
    if (d == '\n') {
      fp->crnext = -1;
      return resume(fp, '\n');
    }
    if (d < 0) {
      // The CR was the last byte: it is returned, end of file comes next.
      fp->crnext = -1;
      fp->flags &= ~M_FEOF;
      fp->cnt = 0;
      return '\r';
    }
    fp->crnext = d;
    fp->cnt = 0;
    return '\r';
  }
}

int m_flsbuf(int c, FILE *fp) {
  if (!(fp->flags & M_FINUSE)) return -1;
  if (!(fp->flags & M_FCHOSEN)) m_stdinit(fp);
  dropinput(fp);
  unsigned char ch = (unsigned char)c;
  if (fp->flags & M_FSTRING) {
    // Never beyond the caller's buffer.
    if (!fp->base || fp->ptr >= fp->end) {
      fp->cnt = 0;
      fp->flags |= M_FERR;
      return -1;
    }
    *fp->ptr++ = ch;
    fp->cnt = -(int)(fp->end - fp->ptr);
    return ch;
  }
  if (!fp->base) {
    if ((fp->flags & M_FTEXT) && ch == '\n') {
      static const unsigned char cr = '\r';
      if (write(fp->fd, &cr, 1) != 1) {
        fp->flags |= M_FERR;
        return -1;
      }
    }
    int n = write(fp->fd, &ch, 1);
    if (n != 1 && !(n == 0 && ch == CTRLZ)) {
      fp->flags |= M_FERR;
      return -1;
    }
    return ch;
  }
  if (fp->ptr < fp->mark) m_giveback(fp);
  if ((fp->flags & M_FTEXT) && ch == '\n') {
    if (fp->ptr == fp->end) m_flushout(fp);
    if (fp->ptr == fp->end) return -1;
    *fp->ptr++ = '\r';
  }
  if (fp->ptr == fp->end) m_flushout(fp);
  if (fp->ptr == fp->end) return -1;
  *fp->ptr++ = ch;
  if (fp->flags & M_FLINE) {
    if (ch == '\n') {
      m_flushout(fp);
      return (fp->flags & M_FERR) && fp->ptr > fp->mark ? -1 : ch;
    }
    // Later bytes of the line take the fast path; the bit stays set until
    // the line is written.
    m_linepend |= slotbit(fp);
  }
  fp->cnt = -(int)(fp->end - fp->ptr);
  return ch;
}
}
