// Users and groups from /etc/passwd and /etc/group under ROOTDIR, with NT
// security turned off by VX_NTSECURITYINFO_OFF; file owners are then 0.
#include <check.h>
#include <grp.h>
#include <misc/testenv.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "records.h"
#include "rt.h"
#include "stat/stat_int.h"

static char passwd[MAX_PATH], group[MAX_PATH];

static void fixtures(const char *login) {
  static char text[2048];
  strcpy(text,
         "ann;x,3;104;10;Ann;/home/ann;shell.exe\n"
         "bob;;7;8\n"
         "odd;pw;12abc;;\r\n");
  // A line longer than 127 characters comes in pieces, each taken as a line.
  strcat(text, "long;");
  for (int i = 0; i < 130; ++i) strcat(text, "y");
  strcat(text, ";5;5\n");
  // A line of exactly 127 characters is read whole; its newline makes no
  // empty line of its own (text mode: CR LF counts as the newline).
  strcat(text, "exact;;9;9;");
  for (int i = 0; i < 110; ++i) strcat(text, "g");
  strcat(text, ";/h;sh\r\n");
  strcat(text, login);
  strcat(text, ";secret;300;301;The login;/home/me;zsx.exe\n");
  strcat(text, "last;;65537;2\n");

  static char gtext[2048];
  strcpy(gtext,
         "staff;;20;ann,bob\n"
         "solo\n"
         "nopw;secret\n"
         "wheel;pw;0x5;root\n");
  // 200 members: the first 127 are kept.
  strcat(gtext, "big;;30;");
  for (int i = 0; i < 200; ++i) {
    char m[3] = {(char)('a' + i % 26), ',', 0};
    if (i == 199) m[1] = 0;
    strcat(gtext, m);
  }
  // A line of exactly 511 characters, likewise.
  strcat(gtext, "\nwide;;50;");
  for (int i = 0; i < 502; ++i) strcat(gtext, "m");
  strcat(gtext, "\nempty;;40;\n");
  records::etcfiles("users_files_root", text, gtext, passwd, group);
}

static void users() {
  records::same(getpwnam("ann"), {"ann", "x", 104, 10, "3", "", "Ann", "/home/ann", "shell.exe"});
  CHECK(getpwnam("Ann") == 0);       // names are case-sensitive
  CHECK(getpwnam("an") == 0);
  CHECK(getpwnam("nobody") == 0);

  // Missing fields are empty.
  records::same(getpwuid(7), {"bob", "", 7, 8, "", "", "", "", ""});
  struct passwd *p = getpwnam("odd");  // digits up to the first other character
  CHECK(p != 0);
  if (p) {
    CHECK_EQ_INT(p->pw_uid, 12);
    CHECK_EQ_INT(p->pw_gid, 0);
    CHECK_EQ_STR(p->pw_gecos, "");
  }
  p = getpwnam("last");               // uids are 16 bits
  CHECK(p != 0 && p->pw_uid == 1);

  // The long line: its first 127 characters are a user "long" with the rest
  // cut off; the rest of the line is a line of its own.
  p = getpwnam("long");
  CHECK(p != 0);
  if (p) CHECK_EQ_INT(strlen(p->pw_passwd), 127 - 5);
  p = getpwnam("exact");
  CHECK(p != 0 && p->pw_uid == 9 && strcmp(p->pw_shell, "sh") == 0);
  int n = 0, sawrest = 0, blank = 0;
  setpwent();
  while ((p = getpwent()) != 0) {
    ++n;
    if (strcmp(p->pw_name, "yyyyyyyy") == 0 && p->pw_uid == 5) sawrest = 1;
    if (!*p->pw_name) blank = 1;
  }
  CHECK_EQ_INT(n, 8);
  CHECK(sawrest);
  CHECK(!blank);
  CHECK(getpwent() == 0);             // stays at the end until rewound
  setpwent();
  p = getpwent();
  CHECK(p != 0 && strcmp(p->pw_name, "ann") == 0);
  endpwent();
  p = getpwent();                     // reopened after endpwent
  CHECK(p != 0 && strcmp(p->pw_name, "ann") == 0);
  endpwent();
}

static void groups() {
  struct group *g = getgrnam("staff");
  CHECK(g != 0);
  if (g) {
    CHECK_EQ_INT(g->gr_gid, 20);
    CHECK_EQ_STR(g->gr_passwd, "");
    CHECK(g->gr_mem != 0);
    if (g->gr_mem) {
      CHECK_EQ_STR(g->gr_mem[0], "ann");
      CHECK_EQ_STR(g->gr_mem[1], "bob");
      CHECK(g->gr_mem[2] == 0);
    }
  }
  g = getgrnam("solo");
  CHECK(g != 0);
  if (g) {
    CHECK_EQ_INT(g->gr_gid, 0);
    CHECK_EQ_STR(g->gr_passwd, "");
    CHECK(g->gr_mem != 0 && g->gr_mem[0] == 0);
  }
  g = getgrnam("nopw");
  CHECK(g != 0 && strcmp(g->gr_passwd, "secret") == 0 && g->gr_gid == 0 && g->gr_mem[0] == 0);
  g = getgrnam("wheel");
  CHECK(g != 0 && g->gr_gid == 0 && g->gr_mem[0] && strcmp(g->gr_mem[0], "root") == 0);
  g = getgrgid(30);
  CHECK(g != 0);
  if (g) {
    CHECK_EQ_STR(g->gr_name, "big");
    int count = 0;
    while (g->gr_mem[count]) ++count;
    CHECK_EQ_INT(count, 127);
    CHECK_EQ_STR(g->gr_mem[126], "w");   // member 127 is the 23rd letter
    CHECK_EQ_STR(g->gr_mem[0], "a");
  }
  g = getgrgid(40);
  CHECK(g != 0 && strcmp(g->gr_name, "empty") == 0 && g->gr_mem[0] == 0);
  CHECK(getgrnam("Staff") == 0);
  CHECK(getgrgid(999) == 0);
  g = getgrgid(50);
  CHECK(g != 0 && g->gr_mem[0] && strlen(g->gr_mem[0]) == 502 && g->gr_mem[1] == 0);
  int n = 0, blank = 0;
  setgrent();
  while ((g = getgrent()) != 0) {
    ++n;
    if (!*g->gr_name) blank = 1;
  }
  CHECK_EQ_INT(n, 7);
  CHECK(!blank);
  endgrent();
}

// Without the files every lookup fails.
static void missing() {
  char moved[MAX_PATH], gmoved[MAX_PATH];
  strcpy(moved, passwd);
  strcat(moved, ".away");
  strcpy(gmoved, group);
  strcat(gmoved, ".away");
  endpwent();
  endgrent();
  CHECK(MoveFileA(passwd, moved));
  CHECK(MoveFileA(group, gmoved));
  CHECK(getpwnam("ann") == 0);
  CHECK(getpwuid(104) == 0);
  CHECK(getpwuid(0) == 0);
  CHECK(getpwent() == 0);
  CHECK(getgrnam("staff") == 0);
  CHECK(getgrgid(0) == 0);
  CHECK(getgrent() == 0);
  // Tried once: the file coming back is not seen until endpwent.
  CHECK(MoveFileA(moved, passwd));
  CHECK(MoveFileA(gmoved, group));
  CHECK(getpwnam("ann") == 0);
  endpwent();
  endgrent();
  CHECK(getpwnam("ann") != 0);
  CHECK(getgrnam("staff") != 0);
  endpwent();
  endgrent();
}

int main() {
  testenv::set("VX_NTSECURITYINFO_OFF", "1");
  const char *login = getlogin();
  CHECK(login != 0 && *login);
  fixtures(login ? login : "nologin");

  users();
  groups();
  missing();

  // The login user's ids, looked up once.
  CHECK_EQ_INT(getuid(), 300);
  CHECK_EQ_INT(geteuid(), 300);
  CHECK_EQ_INT(getgid(), 301);
  CHECK_EQ_INT(getegid(), 301);

  // File owners are 0 while NT security is off.
  m_ntsecset();
  CHECK_EQ_INT(m_ntsecurity.inuse, 0);
  struct stat st;
  CHECK_EQ_INT(stat(passwd, &st), 0);
  CHECK_EQ_INT(st.st_uid, 0);
  CHECK_EQ_INT(st.st_gid, 0);
  unsigned short u = 9, g = 9;
  m_fileowner(passwd, 0, &u, &g);
  CHECK_EQ_INT(u, 0);
  CHECK_EQ_INT(g, 0);
  return CHECK_DONE();
}
