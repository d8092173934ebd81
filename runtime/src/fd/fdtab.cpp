// The descriptor table: Win32 handles indexed by descriptor.
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "fd_int.h"

extern "C" {
void **m_fdtab;
int m_fdcount;

int m_fdinit(void) {
  void **t = (void **)calloc(10, sizeof(void *));
  if (!t) return -1;
  t[0] = GetStdHandle(STD_INPUT_HANDLE);
  t[1] = GetStdHandle(STD_OUTPUT_HANDLE);
  t[2] = GetStdHandle(STD_ERROR_HANDLE);
  m_fdtab = t;
  m_fdcount = 10;
  return 0;
}
}

// Grows the table to n slots, the new ones free. A count whose byte size
// would not fit the heap fails as a table that cannot grow.
static bool grow(unsigned n) {
  void **t = n <= 0x01000000u / sizeof(void *) ? (void **)realloc(m_fdtab, n * sizeof(void *)) : 0;
  if (!t) {
    errno = EMFILE;
    return false;
  }
  for (unsigned i = (unsigned)m_fdcount; i < n; ++i) t[i] = 0;
  m_fdtab = t;
  m_fdcount = (int)n;
  return true;
}

extern "C" int m_fdalloc(void *h) {
  int fd = 0;
  while (fd < m_fdcount && m_fdtab[fd]) ++fd;
  if (fd == m_fdcount && !grow(m_fdcount + 1)) return -1;
  m_fdtab[fd] = h;
  return fd;
}

extern "C" int m_fdset(int fd, void *h) {
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (fd >= m_fdcount) {
    if (!grow((unsigned)fd + 1)) return -1;
  } else if (m_fdtab[fd] && m_fdtab[fd] != INVALID_HANDLE_VALUE) {
    CloseHandle(m_fdtab[fd]);
  }
  m_fdtab[fd] = h;
  return fd;
}

extern "C" int m_fdfree(int fd) {
  if (fd < 0 || fd >= m_fdcount || !m_fdtab[fd]) return -1;
  m_fdtab[fd] = 0;
  return 0;
}

extern "C" void m_stdhandles(void) {
  static const unsigned long which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3 && i < m_fdcount; ++i) SetStdHandle(which[i], m_fdtab[i]);
}

extern "C" void *m_fdhandle(int fd) {
  if (fd < 0 || fd >= m_fdcount || !m_fdtab[fd]) {
    errno = EBADF;
    return 0;
  }
  return m_fdtab[fd];
}
