// Private declarations of the stream area.
#ifndef ZEB_STDIO_INT_H
#define ZEB_STDIO_INT_H
#include <stdio.h>
#include <zeb/stdio.h>

// Stream flags.
#define M_FEOF      0x01
#define M_FERR      0x02
#define M_FLINE     0x04
#define M_FCHOSEN   0x08
#define M_FOWNBUF   0x10
#define M_FTEXT     0x20
#define M_FSTRING   0x40
#define M_FINUSE    0x80
#define M_FTTY      0x100

#define M_NSTREAMS FOPEN_MAX

// setvbuf ORs its mode into the flags: each buffering mode is the flag bits
// it stands for (chosen; line buffered; buffered streams stay in use).
static_assert(_IONBF == M_FCHOSEN, "unbuffered is chosen alone");
static_assert(_IOLBF == (M_FCHOSEN | M_FLINE), "line buffered is chosen and line");
static_assert(_IOFBF == (M_FCHOSEN | M_FINUSE), "fully buffered is chosen and in use");

extern "C" {
// Closes every open stream (exit's stream closer).
void m_closeall(void);
// One bit per slot of m_iob whose line-buffered stream has output waiting.
extern unsigned m_linepend;
// First use: marks a terminal and chooses the buffering.
void m_stdinit(FILE *fp);
// Writes the pending output (mark to ptr).
void m_flushout(FILE *fp);
// Seeks the descriptor back over unread input, so writing starts at ptr.
void m_giveback(FILE *fp);
// Flushes one stream and clears its end-of-file and error flags: 0 or -1.
int m_fflush1(FILE *fp);
// Opens the stream record fp on fd with the flags a mode gives (0x80 and
// perhaps 0x20).
void m_fileinit(FILE *fp, int fd, unsigned flags);
// Writes n bytes of s through the stream (fwrite and fputs): the number
// written.
unsigned long m_putrun(const unsigned char *s, unsigned long n, FILE *fp);
// Parses an fopen mode: the open flags, the stream flags; -1 and EINVAL for
// a bad mode.
int m_fmode(const char *mode, int *oflags, unsigned *sflags);
}

namespace stream {
constexpr unsigned char CTRLZ = 0x1a;

inline unsigned slotbit(FILE *fp) {
  unsigned i = (unsigned)(fp - m_iob);
  return i < M_NSTREAMS ? 1u << i : 0;
}

// Bytes the fast path may read from ptr: all data left in binary mode, in
// text mode only up to the next CR or ^Z.
inline int readcount(FILE *fp) {
  unsigned char *p = fp->ptr, *e = fp->mark;
  if (fp->flags & M_FTEXT) {
    // A word at a time while none of its bytes is CR or ^Z (a word holds
    // byte b when the word XORed with b repeated has a zero byte).
    typedef unsigned word __attribute__((__may_alias__));
    unsigned char *q = p;
    for (; q < e && ((unsigned)q & 3); ++q)
      if (*q == '\r' || *q == CTRLZ) return (int)(q - p);
    for (; e - q >= 4; q += 4) {
      unsigned w = *(const word *)q, a = w ^ 0x0d0d0d0du, b = w ^ 0x1a1a1a1au;
      if (((a - 0x01010101u) & ~a & 0x80808080u) | ((b - 0x01010101u) & ~b & 0x80808080u)) break;
    }
    while (q < e && *q != '\r' && *q != CTRLZ) ++q;
    return (int)(q - p);
  }
  return (int)(e - p);
}
}  // namespace stream
#endif
