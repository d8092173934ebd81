/* Paths: the root-directory mapping, drive entries and name helpers. */
#ifndef _ZEB_OWN_PATH_H
#define _ZEB_OWN_PATH_H

#ifdef __cplusplus
extern "C" {
#endif

/* The drive entries ("=X:=dir") kept apart from environ for children. */
extern char **m_drivelist;

char *m_rootpath(char *path);
int m_mkparents(char *path);
int m_setdrivedir(const char *name, const char *value);
char *m_pathjoin(const char *dir, const char *name);
int m_pathkind(const char *path);
char *m_basename(char *path);
int m_curdrive(void);
int m_sysdrive(void);
int m_fsflags(const char *path);
char *m_strlwr(char *s);
char *m_fixname(char *buf, const char *path);
void m_filecase(char *path);

#ifdef __cplusplus
}
#endif
#endif
