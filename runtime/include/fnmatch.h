#ifndef _ZEB_FNMATCH_H
#define _ZEB_FNMATCH_H

#ifdef __cplusplus
extern "C" {
#endif

#define FNM_PATHNAME 1
#define FNM_NOESCAPE 2
#define FNM_PERIOD   4
#define FNM_CASEFOLD 8     /* compare without case (the default unless DUALCASE is set) */

#define FNM_NOMATCH  1
#define FNM_BADPAT   2

int fnmatch(const char *pattern, const char *string, int flags);

#ifdef __cplusplus
}
#endif
#endif
