// The console test slot: a program's own isatty replaces it at link time.
#include <unistd.h>
#include <zeb/win32.h>
#include "fd_int.h"

extern "C" int isatty(int fd) {
  void *h = m_fdhandle(fd);
  return h && GetFileType(h) == FILE_TYPE_CHAR;
}
