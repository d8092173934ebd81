// Switches an open stream between binary and text mode.
#include <stdio.h>
#include <zeb/stdio.h>
#include "stdio_int.h"

extern "C" int m_binmode(FILE *fp, int on) {
  if (!(fp->flags & M_FINUSE)) return -1;
  if (on) fp->flags &= ~M_FTEXT;
  else fp->flags |= M_FTEXT;
  // Unread input: the fast path's count depends on the mode, so the next
  // byte takes the slow path, which counts again.
  if (fp->cnt > 0) fp->cnt = 0;
  return 0;
}
