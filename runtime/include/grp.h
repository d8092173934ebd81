#ifndef _ZEB_GRP_H
#define _ZEB_GRP_H
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One group. The record and its member list (at most 127 names and the
   NULL) are static and overwritten by the next call. */
struct group {
  char *gr_name;
  char *gr_passwd;
  gid_t gr_gid;
  char **gr_mem;
};

struct group *getgrnam(const char *name);
struct group *getgrgid(gid_t gid);
struct group *getgrent(void);
void setgrent(void);
void endgrent(void);

#ifdef __cplusplus
}
#endif
#endif
