// The process-wide SID table behind uids and gids under NT security, and
// the account helpers shared by the user, group and file-owner code.
#ifndef ZEB_USERS_INT_H
#define ZEB_USERS_INT_H
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include <zeb/win32.h>
#include "../rt.h"

extern "C" {

struct m_sident {
  SID *sid;        // heap copy
  int type;        // SID_NAME_USE
  char *user;
  char *server;    // NULL: the local system
  char *domain;
};

// Entry 0 is the null SID "<unavail>": owner and group of files whose
// security can't be read. m_sidinit makes it (and loads NETAPI32) once.
extern struct m_sident *m_sidtab;
extern int m_sidcount;
void m_sidinit(void);

int SidTable_Add(const SID *sid, int type, const char *server, const char *domain, const char *user);
int m_sidbysid(const SID *sid);
int m_sidbyname(const char *account);
// Index of the SID, or of the user (case-blind) in the domain; -1 if absent.
int m_sidfind(const SID *sid);
int m_sidfindname(const char *user, const char *domain);
// Parts of entry i; NULL for an index outside the table.
const SID *m_sidsid(int i);
const char *m_siduser(int i);
const char *m_siddomain(int i);
// Text form "S-1-..." of a SID; 0, or -1 (errno 122) when len is too small.
int m_sidtext(const SID *sid, char *buf, unsigned len);

// "domain\user" of entry i, the domain left out when empty, BUILTIN or
// NT AUTHORITY; cut to fit len. m_plusname turns blanks into '+'.
char *m_acctname(int i, char *buf, unsigned len);
char *m_plusname(char *name);
// Index of an account named "user" or "domain\user" ('+' standing for a
// blank), added to the table when new; -1 when unknown.
int m_acctindex(const char *name);
// Home directory of a user from the network account database.
const char *m_homedir(const char *user);

// NetUserGetInfo from NETAPI32, loaded at run time; NULL when missing.
typedef DWORD (WINAPI *m_netusergetinfo_t)(LPCWSTR, LPCWSTR, DWORD, BYTE **);
typedef DWORD (WINAPI *m_netapibufferfree_t)(LPVOID);
extern m_netusergetinfo_t m_netusergetinfo;
extern m_netapibufferfree_t m_netapibufferfree;
}

// Where user and group records come from: the lines of a file under the root
// directory (/etc/passwd, /etc/group) while NT security is off, else the NT
// accounts of the SID table. getpw.cpp and getgr.cpp each keep one source.

namespace users {

// Next line of f into buf (size n) without its newline; NULL at the end. A
// longer line comes in pieces of n - 1 characters, each taken as a line; a
// line of exactly n - 1 characters is read whole, its newline with it.
inline char *readline(char *buf, int n, FILE *f) {
  if (!fgets(buf, n, f)) return 0;
  size_t len = strlen(buf);
  if (len && buf[len - 1] == '\n') {
    buf[len - 1] = 0;
  } else if (len == (size_t)n - 1) {
    int c = getc(f);
    if (c != '\n' && c != EOF) ungetc(c, f);
  }
  return buf;
}

// Decimal digits at s, up to the first other character; none give 0. Ids
// keep their low 16 bits.
inline unsigned short number(const char *s) {
  unsigned v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + (unsigned)(*s++ - '0');
  return (unsigned short)v;
}

// The empty string that records show for fields they lack.
inline char none[1];

// Next ';'-separated field of *p, NUL-terminated in place; *p moves past it,
// NULL after the last field, which gives "" from then on.
inline char *field(char **p) {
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

// Rec is struct passwd or struct group: name and id pick its name and its
// uid or gid; next parses the file's next line; account gives the record of
// SID-table entry i, an index inside the table.
template <class Rec>
struct source {
  const char *path;
  Rec *(*next)(FILE *f);
  Rec *(*account)(int i);
  char *Rec::*name;
  unsigned short Rec::*id;
  FILE *file;
  bool tried;  // the file was opened (or failed to open) already

  // The file is opened once until end() allows a new try; an open file is
  // rewound.
  void set() {
    m_ntsecset();
    if (m_ntsecurity.inuse) return;
    if (file) {
      rewind(file);
    } else if (!tried) {
      tried = true;
      char p[16];
      strcpy(p, path);
      file = fopen(m_rootpath(p), "r");
    }
  }

  void end() {
    if (file) fclose(file);
    file = 0;
    tried = false;
  }

  // The NT accounts are not enumerated.
  Rec *ent() {
    if (!file) set();
    return file ? next(file) : 0;
  }

  Rec *byname(const char *who) {
    if (!who) return 0;
    set();
    if (!file) return m_ntsecurity.inuse ? entry(m_acctindex(who)) : 0;
    for (Rec *r; (r = next(file)) != 0;)
      if (strcmp(r->*name, who) == 0) return r;
    return 0;
  }

  Rec *byid(unsigned short want) {
    set();
    if (!file) return m_ntsecurity.inuse ? entry(want) : 0;
    for (Rec *r; (r = next(file)) != 0;)
      if (r->*id == want) return r;
    return 0;
  }

  // The record of SID-table entry i; NULL outside the table.
  Rec *entry(int i) {
    m_sidinit();
    return i >= 0 && i < m_sidcount ? account(i) : 0;
  }
};

}  // namespace users
#endif
