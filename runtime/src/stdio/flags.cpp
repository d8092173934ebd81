// The stream's flags and descriptor.
#include <stdio.h>
#include "stdio_int.h"

extern "C" {
// The comparison makes the result 1 or 0, not the flag's bit value.
int feof(FILE *fp) { return (fp->flags & M_FEOF) != 0; }
int ferror(FILE *fp) { return (fp->flags & M_FERR) != 0; }
void clearerr(FILE *fp) { fp->flags &= ~(M_FEOF | M_FERR); }
int fileno(FILE *fp) { return fp->fd; }
}
