#ifndef _ZEB_GLOB_H
#define _ZEB_GLOB_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pattern-expansion result; start-up collects the command-line arguments in
   the same record. */
typedef struct {
  size_t gl_pathc;   /* number of names */
  char **gl_pathv;   /* gl_offs NULL slots, the names, then NULL */
  size_t gl_offs;    /* reserved leading slots */
  char **gl_first;   /* first name slot */
  size_t gl_cap;     /* capacity in slots */
} glob_t;

#define GLOB_ERR      0x01
#define GLOB_MARK     0x02
#define GLOB_NOSORT   0x04
#define GLOB_NOCHECK  0x08
#define GLOB_DOOFFS   0x10
#define GLOB_APPEND   0x20
#define GLOB_NOESCAPE 0x40

#define GLOB_ABORTED (-1)
#define GLOB_NOSPACE (-2)
#define GLOB_NOMATCH (-3)

int glob(const char *pattern, int flags, int (*errfunc)(const char *path, int err), glob_t *g);
void globfree(glob_t *g);

#ifdef __cplusplus
}
#endif
#endif
