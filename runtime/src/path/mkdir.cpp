/*
 * Directory creation and removal over the system calls, with failures turned into errno values.
 */
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/fd.h>
#include "../rt.h"
#include "path_int.h"

extern "C" int mkdir(const char *p, int mode) {
  if (!CreateDirectoryA(p, 0)) return m_maperr();
  // Mode 0777 under an m_umask of 022 reaches chmod as 040755.
  return chmod(p, (0x4000 | (mode & ~0xF000)) & ~m_umask);
}

extern "C" int rmdir(const char *p) {
  if (RemoveDirectoryA(p)) return 0;
  if (GetLastError() == ERROR_DIR_NOT_EMPTY) {
    errno = ENOTEMPTY;
    return -1;
  }
  return m_maperr();
}

extern "C" int mknod(const char *, int, int) { return 20; }
extern "C" int mkfifo(const char *, int) { return -6; }
