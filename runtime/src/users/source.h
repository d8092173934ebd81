// Where user and group records come from: the lines of a file under the root
// directory (/etc/passwd, /etc/group) while NT security is off, else the NT
// accounts of the SID table. getpw.cpp and getgr.cpp each keep one source.
#ifndef ZEB_USERS_SOURCE_H
#define ZEB_USERS_SOURCE_H
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include "../rt.h"
#include "users.h"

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
