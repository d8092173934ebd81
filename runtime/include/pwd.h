#ifndef _ZEB_PWD_H
#define _ZEB_PWD_H
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One user. The record is static and overwritten by the next call. */
struct passwd {
  char *pw_name;
  char *pw_passwd;
  uid_t pw_uid;
  gid_t pw_gid;
  char *pw_age;
  char *pw_comment;
  char *pw_gecos;
  char *pw_dir;
  char *pw_shell;
};

struct passwd *getpwnam(const char *name);
struct passwd *getpwuid(uid_t uid);
struct passwd *getpwent(void);
void setpwent(void);
void endpwent(void);

#ifdef __cplusplus
}
#endif
#endif
