#include <unistd.h>
#include <zeb/fd.h>
#include "path_int.h"

// Clears the attributes first so that read-only files go too; when the delete
// fails they are put back, so a failed unlink changes nothing.
extern "C" int unlink(const char *p) {
  DWORD attrs = GetFileAttributesA(p);
  bool cleared = attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) &&
                 (attrs & ~(DWORD)FILE_ATTRIBUTE_NORMAL) && SetFileAttributesA(p, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(p)) return 0;
  DWORD e = GetLastError();
  if (cleared) SetFileAttributesA(p, attrs);
  SetLastError(e);
  return m_maperr();
}
