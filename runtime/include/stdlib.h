/*
 * Declares the heap, process, number, sorting and one-byte wide character calls with C linkage.
 * Blocks from malloc, calloc and realloc go back through free. Functions registered with atexit
 * run on exit, not on abort.
 */
#ifndef _ZEB_STDLIB_H
#define _ZEB_STDLIB_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
/* rand stays within 0 to 32767, so a wider range needs several calls combined. */
#define RAND_MAX 0x7fff
#define MB_CUR_MAX 1

typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;

/* Heap */
void *malloc(size_t n);
void free(void *p);
/* On failure the old block stays allocated, so keep p until the result is known not to be NULL. */
void *realloc(void *p, size_t n);
void *calloc(size_t n, size_t size);

/* Process */
__attribute__((noreturn)) void exit(int status);
__attribute__((noreturn)) void abort(void);
int atexit(void (*fn)(void));
char *getenv(const char *name);
int system(const char *cmd);

/* Numbers */
long strtol(const char *s, char **end, int base);
unsigned long strtoul(const char *s, char **end, int base);
int atoi(const char *s);
long atol(const char *s);
double strtod(const char *s, char **end);
double atof(const char *s);

/* Sorting, search, random numbers */
void qsort(void *base, size_t n, size_t size, int (*compare)(const void *, const void *));
/* The array must already be in the order compare defines, as qsort leaves it. */
void *bsearch(const void *key, const void *base, size_t n, size_t size,
              int (*compare)(const void *, const void *));
int rand(void);
void srand(unsigned seed);
int abs(int v);
long labs(long v);
div_t div(int a, int b);
ldiv_t ldiv(long a, long b);

/* One-byte wide characters */
int mbtowc(wchar_t *pwc, const char *s, size_t n);
int wctomb(char *s, wchar_t wc);
size_t mbstowcs(wchar_t *dst, const char *src, size_t n);
size_t wcstombs(char *dst, const wchar_t *src, size_t n);
int mblen(const char *s, size_t n);

#ifdef __cplusplus
}
#endif
#endif
