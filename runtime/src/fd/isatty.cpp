// The console test slot: a program's own isatty replaces it at link time.
#include <errno.h>
#include <unistd.h>
#include <zeb/win32.h>

extern "C" int isatty(int fd) {
  if (fd < 0 || fd >= m_fdcount || !m_fdtab[fd]) {
    errno = EBADF;
    return 0;
  }
  return GetFileType(m_fdtab[fd]) == FILE_TYPE_CHAR;
}
