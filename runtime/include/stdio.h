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

/* flags */
#define M_FEOF      0x01
#define M_FERR      0x02
#define M_FLINE     0x04
#define M_FCHOSEN   0x08
#define M_FOWNBUF   0x10
#define M_FTEXT     0x20
#define M_FSTRING   0x40
#define M_FINUSE    0x80
#define M_FTTY      0x100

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

#define M_NSTREAMS 20
extern FILE m_iob[M_NSTREAMS];
#define stdin  (&m_iob[0])
#define stdout (&m_iob[1])
#define stderr (&m_iob[2])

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
/* gets stores at most M_GETSMAX - 1 bytes; a longer line comes in parts. */
#define M_GETSMAX 2048
char *gets(char *buf);
int feof(FILE *fp);
int ferror(FILE *fp);
void clearerr(FILE *fp);
int fileno(FILE *fp);

/* Line reader: 0 line with '\n', 1 end of file before any byte, 2 end of file
   after part of a line, 3 buffer filled, 4 NUL byte read, 5 read error. */
int m_fgets(char *buf, unsigned size, FILE *fp);
/* Makes fp a string stream over buf: mode "w..." writes, anything else reads. */
FILE *m_stropen(char *buf, int size, const char *mode, FILE *fp);
void m_closeall(void);
/* Switches an open stream between binary (on != 0) and text mode. */
int m_binmode(FILE *fp, int on);

int printf(const char *fmt, ...);
int fprintf(FILE *fp, const char *fmt, ...);
int sprintf(char *buf, const char *fmt, ...);
int snprintf(char *buf, size_t n, const char *fmt, ...);
int vprintf(const char *fmt, va_list ap);
int vfprintf(FILE *fp, const char *fmt, va_list ap);
int m_vfprintf_nofloat(FILE *fp, const char *fmt, va_list ap);
int vsprintf(char *buf, const char *fmt, va_list ap);
int vsnprintf(char *buf, size_t n, const char *fmt, va_list ap);

int scanf(const char *fmt, ...);
int fscanf(FILE *fp, const char *fmt, ...);
int sscanf(const char *s, const char *fmt, ...);
int vfscanf(FILE *fp, const char *fmt, va_list ap);
int vsscanf(const char *s, const char *fmt, va_list ap);

void perror(const char *s);
int remove(const char *path);
int rename(const char *from, const char *to);
/* Temporary names: tmpnam gives /tmp/PPPP.xyz (not mapped through ROOTDIR;
   NULL with errno 3 when none can be made); tempnam gives a heap name
   DIR/pfxPPPP.xyz in the first usable of dir, TMPDIR, ROOTDIR's /tmp and
   ".", pfx cut to 4 characters in place. PPPP.xyz is what m_tmpsuffix
   writes (8 characters and the NUL). */
char *tmpnam(char *buf);
char *tempnam(const char *dir, char *pfx);
char *m_tmpsuffix(char *buf);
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
