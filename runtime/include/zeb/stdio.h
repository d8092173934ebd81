/* Streams: the library's own calls. */
#ifndef _ZEB_OWN_STDIO_H
#define _ZEB_OWN_STDIO_H
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* gets stores at most M_GETSMAX - 1 bytes; a longer line comes in parts. */
#define M_GETSMAX 2048

/* Line reader: 0 line with '\n', 1 end of file before any byte, 2 end of file
   after part of a line, 3 buffer filled, 4 NUL byte read, 5 read error. */
int m_fgets(char *buf, unsigned size, FILE *fp);
/* Makes fp a string stream over buf: mode "w..." writes, anything else reads. */
FILE *m_stropen(char *buf, int size, const char *mode, FILE *fp);
/* Switches an open stream between binary (on != 0) and text mode. */
int m_binmode(FILE *fp, int on);
/* The formatting engine without floating point ("NO FLOATS" for e, f, g). */
int m_vfprintf_nofloat(FILE *fp, const char *fmt, va_list ap)
    __attribute__((__format__(__printf__, 2, 0)));

#ifdef __cplusplus
}
#endif
#endif
