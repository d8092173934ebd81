// Fixed configuration strings, most of them under the root directory.
#include <errno.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/misc.h>
#include <zeb/path.h>
#include <zeb/win32.h>
#include "../rt.h"

namespace {
// An empty first byte means the path is not built yet. The size leaves room for two directories
// below MAX_PATH plus the fixed pieces.
char path[3 * MAX_PATH + 16];   // the default search path, built once

void slashes(char *s) {
  for (; *s; ++s)
    if (*s == '\\') *s = '/';
}
}  // namespace

extern "C" char *default_path(void) {
  if (path[0]) return path;
  char sys[MAX_PATH], win[MAX_PATH];
  UINT wl = GetWindowsDirectoryA(win, sizeof win);
  // Zero means failure, and a result as large as the buffer means the name did not fit; both leave
  // an empty part in the list.
  if (wl == 0 || wl >= sizeof win) win[0] = 0;
  strcpy(path, "/zebnt;");
  if (m_iswin95()) {
    strcat(path, win);
    strcat(path, ";");
    strcat(path, win);
    strcat(path, "/COMMAND");
  } else {
    UINT sl = GetSystemDirectoryA(sys, sizeof sys);
    if (sl == 0 || sl >= sizeof sys) sys[0] = 0;
    strcat(path, sys);
    strcat(path, ";");
    strcat(path, win);
  }
  slashes(path);
  return path;
}

// Returns the bytes the whole value needs with its terminator, even when buf is null or too small.
// For "nul" and len 3, buf gets "nu" and the result is 4. An unknown name gives 0 with EINVAL.
extern "C" unsigned confstr(int name, char *buf, unsigned len) {
  const char *v;
  char mapped[16];
  switch (name) {
    case 0: v = m_rootpath(default_path()); break;
    // The longest literal copied into mapped, 15 bytes with its terminator.
    case 1: v = m_rootpath(strcpy(mapped, "/zebnt/zsx.exe")); break;
    case 2: case 3: case 4: v = m_rootpath(strcpy(mapped, "/etc")); break;
    case 5: v = m_rootpath(strcpy(mapped, "/etc/nls")); break;
    case 6: v = m_rootpath(strcpy(mapped, "/usr/spool")); break;
    case 7: v = m_rootpath(strcpy(mapped, "/tmp")); break;
    case 8: v = "nul"; break;
    case 9: v = m_condev(); break;
    default:
      errno = EINVAL;
      return 0;
  }
  unsigned n = (unsigned)strlen(v);
  if (buf && len) {
    unsigned c = n < len - 1 ? n : len - 1;
    memcpy(buf, v, c);
    buf[c] = 0;
  }
  return n + 1;
}
