// ftruncate: sets the end of file, keeping the position.
#include <unistd.h>
#include <zeb/win32.h>
#include "fd_int.h"

extern "C" int ftruncate(int fd, long length) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  unsigned long here = SetFilePointer(h, 0, 0, FILE_CURRENT);
  // A failed seek leaves the position where it was: the end must not be set
  // there (a length of -1 matches the failure value itself).
  SetLastError(0);
  unsigned long at = SetFilePointer(h, length, 0, FILE_BEGIN);
  bool moved = !(at == INVALID_SET_FILE_POINTER && GetLastError() != 0);
  int r = 0;
  if (!moved || at != (unsigned long)length || !SetEndOfFile(h)) r = -1;
  if (r < 0) m_maperr();
  SetFilePointer(h, (long)here, 0, FILE_BEGIN);
  return r;
}
