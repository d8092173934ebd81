// On Windows 95 NT security is never in use: users and groups come from the
// files under ROOTDIR without VX_NTSECURITYINFO_OFF, and file owners are 0.
#include <check.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "records.h"
#include "rt.h"

int main() {
  CHECK(getenv("VX_NTSECURITYINFO_OFF") == 0);
  char passwd[MAX_PATH], group[MAX_PATH];
  records::etcfiles("users_win95_root", "dora;;5;6;Dora;/home/dora;sh\n", "crew;;6;dora\n", passwd, group);

  m_ntsecset();
  CHECK_EQ_INT(m_ntsecurity.win95, 1);
  CHECK_EQ_INT(m_ntsecurity.inuse, 0);
  struct passwd *p = getpwnam("dora");
  CHECK(p != 0 && p->pw_uid == 5 && p->pw_gid == 6);
  CHECK(getpwuid(0) == 0);
  struct group *g = getgrgid(6);
  CHECK(g != 0 && strcmp(g->gr_name, "crew") == 0 && g->gr_mem[0] && strcmp(g->gr_mem[0], "dora") == 0);
  struct stat st;
  CHECK_EQ_INT(stat(passwd, &st), 0);
  CHECK_EQ_INT(st.st_uid, 0);
  CHECK_EQ_INT(st.st_gid, 0);
  return CHECK_DONE();
}
