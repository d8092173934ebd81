#include <errno.h>
#include <string.h>
#include <unistd.h>
#include "path.h"

// Changes directory and records the drive's new directory in the process
// environment and in m_drivelist, which every child receives.
extern "C" int chdir(const char *p) {
  if (!p) {
    errno = EINVAL;
    return -1;
  }
  size_t n = strlen(p);
  if (n > 260) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char b[261];
  memcpy(b, p, n + 1);
  if (path::hasdrive(b)) b[0] = path::upper(b[0]);
  if (!SetCurrentDirectoryA(b)) return m_maperr();
  char cur[261];
  DWORD len = GetCurrentDirectoryA(sizeof cur, cur);
  if (len == 0) return m_maperr();
  if (len >= sizeof cur) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char name[4] = {'=', cur[0], ':', 0};
  if (!m_setdrivedir(name, cur)) return m_maperr();
  return 0;
}
