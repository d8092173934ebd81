// Users: the NT accounts behind the SID table while NT security is in use,
// else the lines of /etc/passwd under the root directory
// (name;password[,age];uid;gid;gecos;home;shell).
#include <pwd.h>
#include "users_int.h"

namespace {
struct passwd rec;
char line[128];             // longer lines come in pieces, each taken as a line
char name[512];
using users::field;
using users::none;

unsigned short id(char **p) { return users::number(field(p)); }

struct passwd *nextline(FILE *f) {
  if (!users::readline(line, sizeof line, f)) return 0;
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
  rec.pw_uid = id(&p);
  rec.pw_gid = id(&p);
  rec.pw_gecos = field(&p);
  rec.pw_dir = field(&p);
  rec.pw_shell = field(&p);
  rec.pw_comment = none;
  return &rec;
}

// The record of SID-table entry i.
struct passwd *account(int i) {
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

constinit users::source<struct passwd> src = {"/etc/passwd", nextline, account, &passwd::pw_name,
                                              &passwd::pw_uid, 0, false};
}  // namespace

extern "C" void setpwent(void) { src.set(); }
extern "C" void endpwent(void) { src.end(); }
extern "C" struct passwd *getpwent(void) { return src.ent(); }
extern "C" struct passwd *getpwnam(const char *who) { return src.byname(who); }
extern "C" struct passwd *getpwuid(uid_t uid) { return src.byid(uid); }
