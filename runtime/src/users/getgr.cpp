// Groups: the NT accounts behind the SID table while NT security is in use,
// else the lines of /etc/group under the root directory
// (name;password;gid;member,member,...).
#include <grp.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include "../rt.h"
#include "users.h"

namespace {
FILE *file;
bool tried;                 // the file was opened (or failed to open) already
struct group rec;
char line[512];             // longer lines come in pieces, each taken as a line
char *members[128];         // at most 127 names and the NULL
char name[512];
char none[1];

struct group *nextline() {
  if (!fgets(line, sizeof line, file)) return 0;
  size_t n = strlen(line);
  if (n && line[n - 1] == '\n') line[--n] = 0;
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
  unsigned gid = 0;
  while (*p >= '0' && *p <= '9') gid = gid * 10 + (unsigned)(*p++ - '0');
  rec.gr_gid = (gid_t)gid;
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
}  // namespace

extern "C" void setgrent(void) {
  m_ntsecset();
  if (m_ntsecurity.inuse) return;
  if (file) {
    rewind(file);
  } else if (!tried) {
    tried = true;
    char path[] = "/etc/group";
    file = fopen(m_rootpath(path), "r");
  }
}

extern "C" void endgrent(void) {
  if (file) fclose(file);
  file = 0;
  tried = false;
}

extern "C" struct group *getgrent(void) {
  if (!file) setgrent();
  return file ? nextline() : 0;
}

extern "C" struct group *getgrnam(const char *who) {
  if (!who) return 0;
  setgrent();
  if (!file) return m_ntsecurity.inuse ? account(m_acctindex(who)) : 0;
  struct group *g;
  while ((g = nextline()) != 0)
    if (strcmp(g->gr_name, who) == 0) return g;
  return 0;
}

extern "C" struct group *getgrgid(gid_t gid) {
  setgrent();
  if (!file) {
    if (!m_ntsecurity.inuse) return 0;
    m_sidinit();
    return account(gid);
  }
  struct group *g;
  while ((g = nextline()) != 0)
    if (g->gr_gid == gid) return g;
  return 0;
}
