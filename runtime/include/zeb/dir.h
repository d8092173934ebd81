/* Directory streams and argument vectors: the library's own calls. */
#ifndef _ZEB_OWN_DIR_H
#define _ZEB_OWN_DIR_H
#include <dirent.h>
#include <glob.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status of the entry just read, without another search. */
int m_dirstat(DIR *d, struct stat *st);
/* Appends a heap copy of s (NULL appends a NULL entry); 0, or -2 when memory
   runs out. */
int m_argvadd(glob_t *v, const char *s);

#ifdef __cplusplus
}
#endif
#endif
