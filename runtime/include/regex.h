#ifndef _ZEB_REGEX_H
#define _ZEB_REGEX_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A compiled regular expression. */
typedef struct {
  int cflags;        /* compile flags; M_REG_MUST added when must is kept */
  int re_nsub;       /* number of parenthesised subexpressions */
  void *blocks;      /* chain of node blocks */
  void *start;       /* first node of the program */
  char *must;        /* literal every match contains, or NULL */
} regex_t;

typedef int regoff_t;

/* One sub-match: pointers and offsets, NULL and -1 when unset. */
typedef struct {
  const char *rm_sp;
  const char *rm_ep;
  regoff_t rm_so;
  regoff_t rm_eo;
} regmatch_t;

/* Compile flags */
#define REG_EXTENDED 0x01
#define REG_NOSUB    0x02
#define REG_ICASE    0x04
#define REG_NEWLINE  0x08

/* Execution flags */
#define REG_NOTBOL   0x200
#define REG_NOTEOL   0x400

/* Results */
#define REG_NOMATCH  1
#define REG_ECOLLATE 2
#define REG_EESCAPE  3
#define REG_ENEWLINE 4
#define REG_ESUBREG  6
#define REG_EBRACK   7
#define REG_EPAREN   8
#define REG_EBRACE   9
#define REG_ERANGE   10
#define REG_ESPACE   11
#define REG_BADRPT   12
#define REG_ECTYPE   13
#define REG_BADPAT   14
#define REG_BADBR    15
#define REG_EFATAL   16
#define REG_ECHAR    17
#define REG_STACK    18

int regcomp(regex_t *preg, const char *pattern, int cflags);
int regexec(const regex_t *preg, const char *string, size_t nmatch,
            regmatch_t *pmatch, int eflags);
size_t regerror(int code, const regex_t *preg, char *buf, size_t size);
void regfree(regex_t *preg);

#ifdef __cplusplus
}
#endif
#endif
