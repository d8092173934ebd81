/* Regular expressions: the library's own flags and the substitution calls. */
#ifndef _ZEB_OWN_REGEX_H
#define _ZEB_OWN_REGEX_H
#include <regex.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Compile flags */
#define M_REG_WHOLE  0x40   /* match the whole string */
#define M_REG_MUST   0x100  /* set by regcomp: a literal was kept */
/* Execution flags */
#define M_REG_NOSCAN 0x800  /* skip the literal pre-scan */

/* Substitution: replace every match (*which 0) or only the n-th (*which n);
   *which receives the number replaced. */
int m_regsubst(regex_t *preg, const char *repl, const char *string,
               char **result, int initsize, int *which);
int m_regsub(regex_t *preg, const char *repl, const char *string,
             char *out, int outsize, int *which);
/* The literal every match of preg holds (none of its bytes NUL), or NULL when
   none was kept; *len receives its length, *key the index of its least
   common byte, the one a search does best to look for first. */
const char *m_regmust(const regex_t *preg, unsigned *len, unsigned *key);

#ifdef __cplusplus
}
#endif
#endif
