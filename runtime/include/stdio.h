#ifndef _ZEB_STDIO_H
#define _ZEB_STDIO_H
#include <stddef.h>
#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One stream. cnt holds the bytes left to read, or, when writing, minus the
   room left; 0 or a value of the wrong sign sends getc/putc to the slow path. */
typedef struct m_file {
  unsigned char *ptr;   /* next byte to read or write */
  int cnt;
  unsigned char *mark;  /* buffer position matching the descriptor's offset */
  unsigned char *base;  /* buffer, NULL when unbuffered */
  unsigned char *end;   /* base + size */
  unsigned char *low;   /* lowest position holding valid data */
  int fd;
  unsigned flags;
  int ungot;            /* pushed-back character, -1 when none */
  int crnext;           /* byte read after a lone CR, -1 when none */
} FILE;

#define _IONBF 8
#define _IOLBF 12
#define _IOFBF 136

#define EOF (-1)
#define BUFSIZ 1024
#define FOPEN_MAX 20
#define FILENAME_MAX 260
#define L_tmpnam 260
#define P_tmpdir "/tmp"
#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

typedef long fpos_t;

/* The stream table: slots 0-2 are standard input, output and error. */
extern FILE m_iob[FOPEN_MAX];
#define stdin  (&m_iob[0])
#define stdout (&m_iob[1])
#define stderr (&m_iob[2])

/* The slow paths of getc and putc. */
int m_filbuf(FILE *fp);
int m_flsbuf(int c, FILE *fp);

FILE *fopen(const char *path, const char *mode);
FILE *fdopen(int fd, const char *mode);
FILE *freopen(const char *path, const char *mode, FILE *fp);
int fclose(FILE *fp);
int fflush(FILE *fp);
int setvbuf(FILE *fp, char *buf, int mode, size_t size);
void setbuf(FILE *fp, char *buf);
int fgetc(FILE *fp);
int ungetc(int c, FILE *fp);
int fputc(int c, FILE *fp);
int fputs(const char *s, FILE *fp);
int puts(const char *s);
size_t fread(void *buf, size_t size, size_t n, FILE *fp);
size_t fwrite(const void *buf, size_t size, size_t n, FILE *fp);
int fseek(FILE *fp, long offset, int whence);
long ftell(FILE *fp);
void rewind(FILE *fp);
int fgetpos(FILE *fp, fpos_t *pos);
int fsetpos(FILE *fp, const fpos_t *pos);
char *fgets(char *buf, int n, FILE *fp);
char *gets(char *buf);
int feof(FILE *fp);
int ferror(FILE *fp);
void clearerr(FILE *fp);
int fileno(FILE *fp);

int printf(const char *fmt, ...)
    __attribute__((__format__(__printf__, 1, 2)));
int fprintf(FILE *fp, const char *fmt, ...)
    __attribute__((__format__(__printf__, 2, 3)));
int sprintf(char *buf, const char *fmt, ...)
    __attribute__((__format__(__printf__, 2, 3)));
int snprintf(char *buf, size_t n, const char *fmt, ...)
    __attribute__((__format__(__printf__, 3, 4)));
int vprintf(const char *fmt, va_list ap)
    __attribute__((__format__(__printf__, 1, 0)));
int vfprintf(FILE *fp, const char *fmt, va_list ap)
    __attribute__((__format__(__printf__, 2, 0)));
int vsprintf(char *buf, const char *fmt, va_list ap)
    __attribute__((__format__(__printf__, 2, 0)));
int vsnprintf(char *buf, size_t n, const char *fmt, va_list ap)
    __attribute__((__format__(__printf__, 3, 0)));

int scanf(const char *fmt, ...)
    __attribute__((__format__(__scanf__, 1, 2)));
int fscanf(FILE *fp, const char *fmt, ...)
    __attribute__((__format__(__scanf__, 2, 3)));
int sscanf(const char *s, const char *fmt, ...)
    __attribute__((__format__(__scanf__, 2, 3)));
int vfscanf(FILE *fp, const char *fmt, va_list ap)
    __attribute__((__format__(__scanf__, 2, 0)));
int vsscanf(const char *s, const char *fmt, va_list ap)
    __attribute__((__format__(__scanf__, 2, 0)));

void perror(const char *s);
int remove(const char *path);
int rename(const char *from, const char *to);
/* Temporary names: tmpnam gives /tmp/PPPP.xyz (not mapped through ROOTDIR;
   NULL with errno 3 when none can be made); tempnam gives a heap name
   DIR/pfxPPPP.xyz in the first usable of dir, TMPDIR, ROOTDIR's /tmp and
   ".", pfx cut to 4 characters in place. */
char *tmpnam(char *buf);
char *tempnam(const char *dir, char *pfx);
FILE *popen(const char *cmd, const char *mode);
int pclose(FILE *fp);

static inline int getc(FILE *fp) {
  return fp->cnt > 0 ? (fp->cnt--, *fp->ptr++) : m_filbuf(fp);
}
static inline int putc(int c, FILE *fp) {
  return (fp->cnt < 0 && c != '\n') ? (fp->cnt++, *fp->ptr++ = (unsigned char)c)
                                    : m_flsbuf(c, fp);
}
static inline int getchar(void) { return getc(stdin); }
static inline int putchar(int c) { return putc(c, stdout); }

#ifdef __cplusplus
}
#endif
#endif
