#include <sys/stat.h>
#include <errno.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "../rt.h"

extern "C" int m_iswin95(void) { return (GetVersion() & 0x80000000u) != 0; }

// The console input device's name for open.
extern "C" const char *m_condev(void) { return m_iswin95() ? "con" : "CONIN$"; }

// Owners can't be changed; succeeds only when nothing would change.
extern "C" int chown(const char *path, uid_t uid, gid_t gid) {
  struct stat st;
  if (stat(path, &st) < 0) return -1;
  if ((unsigned short)st.st_uid == (unsigned short)uid &&
      (unsigned short)st.st_gid == (unsigned short)gid)
    return 0;
  errno = EACCES;
  return -1;
}
