#include <errno.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/path.h>
#include "path_int.h"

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
  char old[261];
  DWORD oldlen = GetCurrentDirectoryA(sizeof old, old);
  if (!SetCurrentDirectoryA(b)) return m_maperr();
  char cur[261];
  DWORD len = GetCurrentDirectoryA(sizeof cur, cur);
  if (len == 0 || len >= sizeof cur) {
    // Some systems accept a relative name whose full form no longer fits:
    // go back, so that a failed chdir leaves the directory as it was.
    DWORD e = len ? (DWORD)ERROR_FILENAME_EXCED_RANGE : GetLastError();
    if (oldlen && oldlen < sizeof old) SetCurrentDirectoryA(old);
    SetLastError(e);
    return m_maperr();
  }
  char name[4] = {'=', cur[0], ':', 0};
  if (!m_setdrivedir(name, cur)) return m_maperr();
  return 0;
}
