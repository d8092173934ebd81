// Home directories from the network account database (NETAPI32, loaded at
// run time by the SID table's first use).
#include <stdlib.h>
#include <string.h>
#include <zeb/heap.h>
#include "users_int.h"

namespace {
// The part of USER_INFO_2 up to the home directory.
struct userinfo2 {
  LPWSTR name;
  LPWSTR password;
  DWORD password_age;
  DWORD priv;
  LPWSTR home_dir;
};

char *lastname;     // the name asked last and its answer
char *lastdir;
char empty[1];

char *ask(const char *user) {
  if (strcmp(user, "<unavail>") == 0 || !m_netusergetinfo) return 0;
  int wn = MultiByteToWideChar(0, 0, user, -1, 0, 0);
  if (wn <= 0) return 0;
  WCHAR *wuser = (WCHAR *)malloc(wn * sizeof(WCHAR));
  if (!wuser) return 0;
  MultiByteToWideChar(0, 0, user, -1, wuser, wn);
  BYTE *info = 0;
  char *dir = 0;
  if (m_netusergetinfo(0, wuser, 2, &info) == 0 && info) {
    LPWSTR home = ((userinfo2 *)info)->home_dir;
    if (home && *home) {
      int n = WideCharToMultiByte(0, 0, home, -1, 0, 0, 0, 0);
      if (n > 0 && (dir = (char *)malloc(n)) != 0) WideCharToMultiByte(0, 0, home, -1, dir, n, 0, 0);
    } else {
      dir = m_strdup("\\users\\default");
    }
    if (m_netapibufferfree) m_netapibufferfree(info);
  }
  free(wuser);
  return dir;
}
}  // namespace

extern "C" const char *m_homedir(const char *user) {
  m_sidinit();
  if (!user) return empty;
  if (lastname && strcmp(lastname, user) == 0) return lastdir ? lastdir : empty;
  free(lastname);
  free(lastdir);
  lastdir = ask(user);
  lastname = (char *)malloc(strlen(user) + 1);
  if (lastname) strcpy(lastname, user);
  return lastdir ? lastdir : empty;
}
