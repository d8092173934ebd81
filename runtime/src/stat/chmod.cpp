#include <sys/stat.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/win32.h>
#include "../rt.h"

extern "C" int chmod(const char *path, int mode) {
  DWORD a = 0;
  if (!(mode & 0222)) a |= FILE_ATTRIBUTE_READONLY;
  if (mode & S_IHIDDEN) a |= FILE_ATTRIBUTE_HIDDEN;
  if (mode & S_ISYSTEM) a |= FILE_ATTRIBUTE_SYSTEM;
  if (mode & S_IARCHIVE) a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileAttributesA(path, a ? a : FILE_ATTRIBUTE_NORMAL)) return m_maperr();
  return 0;
}

extern "C" int umask(int mask) {
  int old = m_umask;
  m_umask = mask & 0777;
  return old;
}
