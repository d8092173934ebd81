// Closing and flushing streams; m_closeall is the exit hook that closes
// every stream left open.
#include <stdlib.h>
#include <unistd.h>
#include "stdio_int.h"

extern "C" {

int fclose(FILE *fp) {
  if (!(fp->flags & M_FINUSE)) return -1;
  int r = 0;
  if (!(fp->flags & M_FSTRING)) {
    if (m_fflush1(fp) < 0) r = -1;
    if (close(fp->fd) < 0) r = -1;
  }
  if (fp->flags & M_FOWNBUF) free(fp->base);
  m_linepend &= ~stream::slotbit(fp);
  m_fileinit(fp, -1, 0);
  return r;
}

// NULL flushes every stream in use; the result is -1 when any flush failed.
int fflush(FILE *fp) {
  if (fp) return m_fflush1(fp);
  int r = 0;
  for (FILE *f = m_iob; f < m_iob + M_NSTREAMS; ++f)
    if ((f->flags & M_FINUSE) && m_fflush1(f) < 0) r = -1;
  return r;
}

void m_closeall(void) {
  for (FILE *f = m_iob; f < m_iob + M_NSTREAMS; ++f)
    if (f->flags & M_FINUSE) fclose(f);
}
}
