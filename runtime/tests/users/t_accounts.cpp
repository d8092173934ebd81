// Users and groups as the NT accounts behind the SID table, and file owners
// as indexes into it, as far as Wine's security calls go.
#include <check.h>
#include <errno.h>
#include <grp.h>
#include <misc/testenv.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "fd/fd_int.h"
#include "records.h"
#include "stat/stat_int.h"
#include "users/users_int.h"

// A SID of up to 4 sub-authorities, built by hand.
struct rawsid {
  BYTE rev, count, auth[6];
  DWORD sub[4];
};

static const SID *mksid(rawsid &r, const BYTE auth[6], int count, DWORD a, DWORD b = 0, DWORD c = 0,
                        DWORD d = 0) {
  r.rev = 1;
  r.count = (BYTE)count;
  memcpy(r.auth, auth, 6);
  r.sub[0] = a, r.sub[1] = b, r.sub[2] = c, r.sub[3] = d;
  return (const SID *)&r;
}

static void sidtext() {
  char buf[100];
  CHECK_EQ_INT(m_sidtext(m_sidsid(0), buf, sizeof buf), 0);
  CHECK_EQ_STR(buf, "S-1-0-0");
  static const BYTE nt[6] = {0, 0, 0, 0, 0, 5}, big[6] = {1, 2, 3, 4, 0xab, 6};
  static const BYTE mid[6] = {0, 0, 1, 2, 3, 4};
  rawsid r;
  CHECK_EQ_INT(m_sidtext(mksid(r, nt, 4, 21, 4000000000UL, 2, 1001), buf, sizeof buf), 0);
  CHECK_EQ_STR(buf, "S-1-5-21-4000000000-2-1001");
  CHECK_EQ_INT(m_sidtext(mksid(r, big, 1, 7), buf, sizeof buf), 0);
  CHECK_EQ_STR(buf, "S-1-0x01020304ab06-7");
  CHECK_EQ_INT(m_sidtext(mksid(r, mid, 1, 0), buf, sizeof buf), 0);
  CHECK_EQ_STR(buf, "S-1-16909060-0");
  errno = 0;
  CHECK_EQ_INT(m_sidtext(mksid(r, nt, 2, 32, 544), buf, 12), -1);   // "S-1-5-32-544" needs 13
  CHECK_EQ_INT(errno, 122);
  CHECK_EQ_INT(m_sidtext(mksid(r, nt, 2, 32, 544), buf, 13), 0);
  CHECK_EQ_STR(buf, "S-1-5-32-544");
}

// Entry 0 and the table's own rules.
static void table() {
  records::same(getpwuid(0), {"<unavail>", "", 0, 0, "", "", "", "", ""});
  struct group *g = getgrgid(0);
  CHECK(g != 0);
  if (g) {
    CHECK_EQ_STR(g->gr_name, "<unavail>");
    CHECK(g->gr_mem == 0);
    CHECK_EQ_STR(g->gr_passwd, "");
  }
  CHECK_EQ_INT(m_sidtab[0].type, 5);
  CHECK_EQ_STR(m_siddomain(0), "");
  CHECK(m_siduser(-1) == 0 && m_siddomain(m_sidcount) == 0 && m_sidsid(m_sidcount) == 0);
  CHECK(getpwuid((uid_t)m_sidcount) == 0);
  struct passwd *p = getpwnam("<unavail>");   // names given back find their entry
  CHECK(p != 0 && p->pw_uid == 0);
  CHECK(getgrgid(60000) == 0);

  static const BYTE nt[6] = {0, 0, 0, 0, 0, 5};
  rawsid r;
  int john = SidTable_Add(mksid(r, nt, 4, 21, 9, 9, 1001), 1, 0, "OFFICE", "John Smith");
  CHECK(john > 0);
  p = getpwuid((uid_t)john);
  CHECK(p != 0 && strcmp(p->pw_name, "OFFICE\\John+Smith") == 0 && p->pw_uid == john);
  g = getgrgid((gid_t)john);
  CHECK(g != 0 && strcmp(g->gr_name, "OFFICE\\John+Smith") == 0 && g->gr_gid == john);
  // The name given back finds the same entry, '+' standing for the blank.
  p = getpwnam("OFFICE\\John+Smith");
  CHECK(p != 0 && p->pw_uid == john);
  p = getpwnam("OFFICE\\john smith");        // user names are case-blind
  CHECK(p != 0 && p->pw_uid == john);

  // The same SID again: its index, the entry unchanged whatever the names.
  rawsid r2;
  CHECK_EQ_INT(SidTable_Add(mksid(r2, nt, 4, 21, 9, 9, 1001), 1, 0, "OFFICE", "JOHN SMITH"), john);

  fflush(stdout);
  int saved = dup(1);
  const char *out = testenv::here("users_accounts_warn.txt");
  char outname[MAX_PATH];
  strcpy(outname, out);
  HANDLE h = CreateFileA(outname, GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  int fd = m_fdalloc(h);
  dup2(fd, 1);
  close(fd);
  int again = SidTable_Add(mksid(r2, nt, 4, 21, 9, 9, 1001), 2, 0, "HOME", "Jane");
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  CHECK_EQ_INT(again, john);
  char got[400];
  CHECK(testenv::readfile(outname, got, sizeof got) > 0);
  char want[400];
  sprintf(want,
          "Internal Warning: getpw.SidTable_Add() domname = HOME, sidtab[%d].domname = OFFICE\r\n"
          "Internal Warning: getpw.SidTable_Add() username = Jane, sidtab[%d].username = John Smith\r\n",
          john, john);
  CHECK_EQ_STR(got, want);
  CHECK_EQ_STR(m_siduser(john), "John Smith");
  CHECK_EQ_STR(m_siddomain(john), "OFFICE");

  // Domains left out of names.
  int b = SidTable_Add(mksid(r, nt, 2, 32, 999), 4, 0, "builtin", "Some Group");
  CHECK(b > 0);
  g = getgrgid((gid_t)b);
  CHECK(g != 0 && strcmp(g->gr_name, "Some+Group") == 0);
  char name[8];
  CHECK_EQ_STR(m_acctname(john, name, sizeof name), "OFFICE\\");   // cut to fit

  errno = 0;
  CHECK_EQ_INT(m_sidbysid(0), -1);
  CHECK_EQ_INT(errno, 1);
  // A SID no account has: its text form is the name.
  int unknown = m_sidbysid(mksid(r, nt, 4, 21, 77, 88, 4242));
  CHECK(unknown > 0);
  CHECK_EQ_STR(m_siduser(unknown), "S-1-5-21-77-88-4242");
  CHECK_EQ_STR(m_siddomain(unknown), "");
  CHECK_EQ_INT(m_sidtab[unknown].type, 0);
  CHECK_EQ_INT(m_sidfind(mksid(r2, nt, 4, 21, 77, 88, 4242)), unknown);
  p = getpwnam("S-1-5-21-77-88-4242");
  CHECK(p != 0 && p->pw_uid == unknown);
  CHECK(getpwnam("no-such-account-here") == 0);
  CHECK(getgrnam("no-such-account-here") == 0);
}

// The table grows as entries come: earlier entries keep their index, SID and
// names.
static void growth() {
  static const BYTE nt[6] = {0, 0, 0, 0, 0, 5};
  int first = m_sidcount;
  rawsid r;
  char user[16];
  for (int k = 0; k < 45; ++k) {
    sprintf(user, "grow user %d", k);
    CHECK_EQ_INT(SidTable_Add(mksid(r, nt, 4, 21, 5, 5, 5000 + k), 1, 0, "GROW", user), first + k);
  }
  CHECK_EQ_INT(m_sidcount, first + 45);
  CHECK_EQ_STR(m_siduser(0), "<unavail>");
  for (int k = 0; k < 45; ++k) {
    sprintf(user, "grow user %d", k);
    int i = m_sidfind(mksid(r, nt, 4, 21, 5, 5, 5000 + k));
    CHECK_EQ_INT(i, first + k);
    CHECK_EQ_STR(m_siduser(i), user);
    CHECK_EQ_STR(m_siddomain(i), "GROW");
    CHECK_EQ_INT(SidTable_Add(mksid(r, nt, 4, 21, 5, 5, 5000 + k), 1, 0, "GROW", user), i);
  }
  struct passwd *p = getpwnam("GROW\\grow+user+44");
  CHECK(p != 0 && p->pw_uid == first + 44);
  CHECK_EQ_INT(m_sidcount, first + 45);
}

// The accounts Wine knows.
static void accounts() {
  struct passwd *p = getpwnam("SYSTEM");
  CHECK(p != 0);
  if (p) {
    CHECK_EQ_STR(p->pw_name, "SYSTEM");                 // domain NT AUTHORITY left out
    uid_t sys = p->pw_uid;
    CHECK(sys > 0);
    CHECK_EQ_STR(m_siddomain(sys), "NT AUTHORITY");
    p = getpwnam("NT AUTHORITY\\SYSTEM");
    CHECK(p != 0 && p->pw_uid == sys);
    p = getpwnam("system");
    CHECK(p != 0 && p->pw_uid == sys);
    // Looking the SID up again yields the same index.
    CHECK_EQ_INT(m_sidbysid(m_sidsid(sys)), sys);
  }
  struct group *g = getgrnam("Administrators");
  CHECK(g != 0);
  if (g) {
    CHECK_EQ_STR(g->gr_name, "Administrators");          // domain BUILTIN left out
    CHECK(g->gr_mem == 0);
    CHECK(getgrgid(g->gr_gid) != 0 && strcmp(getgrgid(g->gr_gid)->gr_name, "Administrators") == 0);
  }
  // The accounts are not enumerated.
  CHECK(getpwent() == 0);
  CHECK(getgrent() == 0);

  const char *login = getlogin();
  CHECK(login != 0 && *login);
  if (login) {
    char me[16];
    strcpy(me, login);
    p = getpwnam(me);
    CHECK(p != 0);
    if (p) {
      uid_t u = p->pw_uid;
      CHECK(u > 0);
      CHECK_EQ_INT(getuid(), u);
      CHECK_EQ_INT(geteuid(), u);
      CHECK_EQ_INT(getgid(), 0);
      CHECK_EQ_INT(getegid(), 0);
      // Wine's NetUserGetInfo has no level 2 (2140): the home stays empty.
      CHECK_EQ_STR(p->pw_dir, "");
      CHECK(m_netusergetinfo != 0);
    }
  }
}

// File owners come from the table, the same SID always with the same index.
static void owners() {
  const char *f1 = testenv::here("users_accounts_a.txt");
  char a[MAX_PATH];
  strcpy(a, f1);
  CHECK_EQ_INT(testenv::writefile(a, "a"), 0);
  char b[MAX_PATH];
  strcpy(b, testenv::here("users_accounts_b.txt"));
  CHECK_EQ_INT(testenv::writefile(b, "b"), 0);
  struct stat s1, s2, s3;
  CHECK_EQ_INT(stat(a, &s1), 0);
  int count = m_sidcount;
  CHECK_EQ_INT(stat(a, &s2), 0);
  CHECK_EQ_INT(stat(b, &s3), 0);
  CHECK_EQ_INT(m_sidcount, count);
  CHECK_EQ_INT(s1.st_uid, s2.st_uid);
  CHECK_EQ_INT(s1.st_gid, s2.st_gid);
  CHECK_EQ_INT(s1.st_uid, s3.st_uid);
  CHECK(getpwuid(s1.st_uid) != 0);
  CHECK_EQ_INT(s1.st_uid, getuid());     // the file is the login user's
  CHECK(getgrgid(s1.st_gid) != 0);

  // By handle the answer is the same as by name.
  HANDLE h = CreateFileA(a, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  CHECK(h != INVALID_HANDLE_VALUE);
  unsigned short u = 9, g = 9;
  m_fileowner(0, h, &u, &g);
  CloseHandle(h);
  CHECK_EQ_INT(u, s1.st_uid);
  CHECK_EQ_INT(g, s1.st_gid);
  // A file whose security can't be read is "<unavail>".
  u = 9, g = 9;
  m_fileowner(testenv::here("users_accounts_none.txt"), 0, &u, &g);
  CHECK_EQ_INT(u, 0);
  CHECK_EQ_INT(g, 0);
}

int main() {
  m_ntsecset();
  CHECK_EQ_INT(m_ntsecurity.inuse, 1);
  sidtext();
  table();
  growth();
  accounts();
  owners();
  return CHECK_DONE();
}
