/* The locale table and the collation and printing helpers that every
   subsystem reads. */
#ifndef _ZEB_OWN_LOCALE_H
#define _ZEB_OWN_LOCALE_H
#include <locale.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One category of the locale table. */
struct m_lcentry {
  const char *name;     /* category name: file name and environment variable */
  void *rec[2];         /* where file sections 0 and 1 go, NULL = none */
  int recsize[2];       /* their expected sizes */
  char *locname;        /* current locale name */
  char *pool[2];        /* string pools of the loaded sections */
  char changed;         /* needs loading */
  char posix;           /* the name is "POSIX" or "C" */
};
extern struct m_lcentry m_lctab[8];

/* LC_TIME: 44 strings. */
struct m_lctime {
  char *d_t_fmt, *d_fmt, *t_fmt, *t_fmt_ampm;
  char *am, *pm;
  char *abday[7], *day[7];
  char *abmon[12], *mon[12];
};
extern struct m_lctime m_lctime;

/* LC_MESSAGES: the yes and no answer expressions. */
struct m_lcmessages {
  char *yesexpr, *noexpr;
};
extern struct m_lcmessages m_lcmessages;

/* LC_COLLATE section 0. */
struct m_collate {
  int nelem;                  /* multi-character collating elements */
  int unused;
  int nlevels;                /* weight levels, at most 2 */
  unsigned char levflags[4];  /* 0x02: the level reads the string backwards */
  char (*elems)[64];          /* element text at 0, reversed text at 32 */
  short *weights;             /* per byte, then per element: flags, w1, w2 */
  short *expand;              /* entries of 4 weights, 0 ends one */
  char spare[16];
};
extern struct m_collate m_collate;

/* Loads a category's file when its locale is not the built-in one: 1 loaded,
   0 none or unreadable; a damaged file ends the program with abort. Callers
   load on first use: if (m_lctab[c].changed) m_loadlocale(c); */
int m_loadlocale(int category);
/* The category file's path for the current name, heap copy, or NULL. */
char *m_locpath(int category);
int m_collxfrm(char *dst, const char *src, unsigned n);

/* Byte-order collation for the pattern matchers. Element sets are bitmaps of
   M_COLLMAX bits, bit (e & 7) of byte e >> 3. */
#define M_COLLMAX 256
int m_collmax(void);                                  /* 256 */
int m_collnext(int elem);                             /* next element, -1 after the last */
int m_collelem(const char *name, size_t len);         /* one-character name: its byte; else -1 */
int m_collrange(int from, int to, unsigned char *set);/* adds from..to; 0 when empty */
int m_collequiv(int elem, unsigned char *set);        /* adds the element alone */
int m_classlist(const char *name, size_t len, unsigned char *set); /* -1 unknown class */

/* Static text that shows c: c itself, ^X, \ooo or \x followed by hex. */
const char *m_printable(int c);

#ifdef __cplusplus
}
#endif
#endif
