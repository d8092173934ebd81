// pipe: an anonymous pipe on the two lowest free descriptors.
#include <errno.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "fd_int.h"

extern "C" int pipe(int fd[2]) {
  HANDLE r, w;
  if (!CreatePipe(&r, &w, 0, 5120)) {
    errno = (int)GetLastError();
    return -1;
  }
  int a = m_fdalloc(r);
  if (a < 0) {
    CloseHandle(r);
    CloseHandle(w);
    return -1;
  }
  int b = m_fdalloc(w);
  if (b < 0) {
    m_fdtab[a] = 0;
    CloseHandle(r);
    CloseHandle(w);
    return -1;
  }
  fd[0] = a;
  fd[1] = b;
  return 0;
}
