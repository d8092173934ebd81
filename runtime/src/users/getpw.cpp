// Users: the NT accounts behind the SID table while NT security is in use,
// else the lines of /etc/passwd under the root directory
// (name;password[,age];uid;gid;gecos;home;shell).
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include "../rt.h"
#include "users.h"

namespace {
FILE *file;
bool tried;                 // the file was opened (or failed to open) already
struct passwd rec;
char line[128];             // longer lines come in pieces, each taken as a line
char name[512];
char none[1];

// Next ';'-separated field of *p, NUL-terminated in place; "" past the end.
char *field(char **p) {
  char *s = *p;
  if (!s) return none;
  char *e = strchr(s, ';');
  if (e) {
    *e = 0;
    *p = e + 1;
  } else {
    *p = 0;
  }
  return s;
}

unsigned short number(const char *s) {
  unsigned v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + (unsigned)(*s++ - '0');
  return (unsigned short)v;
}

struct passwd *nextline() {
  if (!fgets(line, sizeof line, file)) return 0;
  size_t n = strlen(line);
  if (n && line[n - 1] == '\n') line[--n] = 0;
  char *p = line;
  rec.pw_name = field(&p);
  rec.pw_passwd = field(&p);
  char *age = strchr(rec.pw_passwd, ',');
  if (age) {
    *age = 0;
    rec.pw_age = age + 1;
  } else {
    rec.pw_age = none;
  }
  rec.pw_uid = number(field(&p));
  rec.pw_gid = number(field(&p));
  rec.pw_gecos = field(&p);
  rec.pw_dir = field(&p);
  rec.pw_shell = field(&p);
  rec.pw_comment = none;
  return &rec;
}

// The record of SID-table entry i.
struct passwd *account(int i) {
  if (i < 0 || i >= m_sidcount) return 0;
  m_plusname(m_acctname(i, name, sizeof name));
  rec.pw_name = name;
  rec.pw_passwd = none;
  rec.pw_uid = (uid_t)i;
  rec.pw_gid = 0;
  rec.pw_age = none;
  rec.pw_comment = none;
  rec.pw_gecos = none;
  rec.pw_dir = (char *)m_homedir(m_siduser(i));
  rec.pw_shell = none;
  return &rec;
}
}  // namespace

extern "C" void setpwent(void) {
  m_ntsecset();
  if (m_ntsecurity.inuse) return;
  if (file) {
    rewind(file);
  } else if (!tried) {
    tried = true;
    char path[] = "/etc/passwd";
    file = fopen(m_rootpath(path), "r");
  }
}

extern "C" void endpwent(void) {
  if (file) fclose(file);
  file = 0;
  tried = false;
}

extern "C" struct passwd *getpwent(void) {
  if (!file) setpwent();
  return file ? nextline() : 0;
}

extern "C" struct passwd *getpwnam(const char *who) {
  if (!who) return 0;
  setpwent();
  if (!file) return m_ntsecurity.inuse ? account(m_acctindex(who)) : 0;
  struct passwd *p;
  while ((p = nextline()) != 0)
    if (strcmp(p->pw_name, who) == 0) return p;
  return 0;
}

extern "C" struct passwd *getpwuid(uid_t uid) {
  setpwent();
  if (!file) {
    if (!m_ntsecurity.inuse) return 0;
    m_sidinit();
    return account(uid);
  }
  struct passwd *p;
  while ((p = nextline()) != 0)
    if (p->pw_uid == uid) return p;
  return 0;
}
