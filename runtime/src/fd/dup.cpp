// dup and dup2.
#include <errno.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "fd_int.h"

// A duplicate of h in this process, inheritable or not; NULL when the system
// refuses. The invalid handle of a closed standard stream stays itself.
extern "C" void *m_duphandle(void *h, int inherit) {
  if (h == INVALID_HANDLE_VALUE) return h;
  HANDLE nh = 0;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &nh, 0, inherit,
                       DUPLICATE_SAME_ACCESS))
    return 0;
  return nh;
}

extern "C" int dup(int fd) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  void *nh = m_duphandle(h, 1);
  if (!nh) return m_maperr();
  int r = m_fdalloc(nh);
  if (r < 0 && nh != INVALID_HANDLE_VALUE) CloseHandle(nh);
  return r;
}

extern "C" int dup2(int fd, int fd2) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  if (fd2 < 0) {
    errno = EBADF;
    return -1;
  }
  if (fd2 == fd) return fd2;
  void *nh = m_duphandle(h, 1);
  if (!nh) return m_maperr();
  if (m_fdset(fd2, nh) < 0) {
    if (nh != INVALID_HANDLE_VALUE) CloseHandle(nh);
    return -1;
  }
  return fd2;
}
