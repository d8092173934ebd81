// Groups: the NT accounts behind the SID table while NT security is in use,
// else the lines of /etc/group under the root directory
// (name;password;gid;member,member,...).
#include <grp.h>
#include "users_int.h"

namespace {
struct group rec;
char line[512];             // longer lines come in pieces, each taken as a line
char *members[128];         // at most 127 names and the NULL
char name[512];
using users::none;

struct group *nextline(FILE *f) {
  if (!users::readline(line, sizeof line, f)) return 0;
  char *p = line;
  rec.gr_name = users::field(&p);
  rec.gr_passwd = users::field(&p);
  rec.gr_gid = users::number(users::field(&p));
  rec.gr_mem = members;
  // The rest of the line, ';' and all, is the member list.
  int count = 0;
  while (p && *p && count < 127) {
    members[count++] = p;
    p = strchr(p, ',');
    if (p) *p++ = 0;
  }
  members[count] = 0;
  return &rec;
}

// The record of SID-table entry i: no members.
struct group *account(int i) {
  m_plusname(m_acctname(i, name, sizeof name));
  rec.gr_name = name;
  rec.gr_passwd = none;
  rec.gr_gid = (gid_t)i;
  rec.gr_mem = 0;
  return &rec;
}

constinit users::source<struct group> src = {"/etc/group", nextline, account, &group::gr_name,
                                             &group::gr_gid, 0, false};
}  // namespace

extern "C" void setgrent(void) { src.set(); }
extern "C" void endgrent(void) { src.end(); }
extern "C" struct group *getgrent(void) { return src.ent(); }
extern "C" struct group *getgrnam(const char *who) { return src.byname(who); }
extern "C" struct group *getgrgid(gid_t gid) { return src.byid(gid); }
