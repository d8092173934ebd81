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
  // Attributes that already are what would be set are not set again: the
  // question costs far less than the change.
  const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | 0x1000 /* offline */ |
                         0x2000 /* not content indexed */;
  DWORD now = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  if (now != INVALID_FILE_ATTRIBUTES && (now & settable) == a) return 0;
  if (!SetFileAttributesA(path, a ? a : FILE_ATTRIBUTE_NORMAL)) return m_maperr();
  return 0;
}

extern "C" int umask(int mask) {
  int old = m_umask;
  m_umask = mask & 0777;
  return old;
}
