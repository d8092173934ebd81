// One character of pushback. The end-of-file flag stays as it is: only
// fseek, rewind and fflush clear it.
#include <stdio.h>
#include "stdio_int.h"

extern "C" int ungetc(int c, FILE *fp) {
  if (c == -1 || fp->ungot != -1 || !(fp->flags & M_FINUSE)) return -1;
  fp->ungot = (unsigned char)c;
  fp->cnt = 0;
  return (unsigned char)c;
}
