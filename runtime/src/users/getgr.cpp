// Groups: the NT accounts behind the SID table while NT security is in use,
// else the lines of /etc/group under the root directory
// (name;password;gid;member,member,...).
#include <grp.h>
#include "source.h"

namespace {
struct group rec;
char line[512];             // longer lines come in pieces, each taken as a line
char *members[128];         // at most 127 names and the NULL
char name[512];
char none[1];

struct group *nextline(FILE *f) {
  if (!users::readline(line, sizeof line, f)) return 0;
  rec.gr_name = line;
  rec.gr_passwd = none;
  rec.gr_gid = 0;
  rec.gr_mem = members;
  members[0] = 0;
  char *p = strchr(line, ';');
  if (!p) return &rec;
  *p++ = 0;
  rec.gr_passwd = p;
  p = strchr(p, ';');
  if (!p) return &rec;
  *p++ = 0;
  const char *digits = p;
  rec.gr_gid = users::number(digits);
  p = strchr(p, ';');
  if (!p) return &rec;
  ++p;
  int count = 0;
  while (*p && count < 127) {
    members[count++] = p;
    char *e = strchr(p, ',');
    if (!e) break;
    *e = 0;
    p = e + 1;
  }
  members[count] = 0;
  return &rec;
}

// The record of SID-table entry i: no members.
struct group *account(int i) {
  if (i < 0 || i >= m_sidcount) return 0;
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
