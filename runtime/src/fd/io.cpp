// close, read, write, lseek.
#include <errno.h>
#include <signal.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/slots.h>
#include <zeb/win32.h>
#include "../signal/signal_int.h"
#include "fd_int.h"

extern "C" int close(int fd) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  if (h != INVALID_HANDLE_VALUE && !CloseHandle(h)) return m_maperr();
  m_fdtab[fd] = 0;
  return 0;
}

extern "C" int read(int fd, void *buf, unsigned n) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  if (h == INVALID_HANDLE_VALUE) return m_altread(fd, buf, n);
  m_interrupted = 0;
  unsigned long got = 0;
  bool ok = ReadFile(h, buf, n, &got, 0) != 0;
  // A console read cut short by Ctrl-C fails, or ends with nothing read. A
  // Ctrl-C that came just before the read began may still cancel it (the
  // console control thread cancels the reads after the handler has run):
  // that read fails as aborted.
  bool aborted = !ok && GetLastError() == ERROR_OPERATION_ABORTED;
  if ((m_interrupted || aborted) && (!ok || (got == 0 && n))) {
    m_interrupted = 0;
    errno = EINTR;
    return -1;
  }
  if (ok || got) return (int)got;
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
  return m_maperr();
}

extern "C" int write(int fd, const void *buf, unsigned n) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  if (h == INVALID_HANDLE_VALUE) return m_altwrite(fd, buf, n);
  unsigned long put = 0;
  if (WriteFile(h, buf, n, &put, 0)) return (int)put;
  unsigned long e = GetLastError();
  // A pipe whose reader has gone: Windows itself says 232 (the pipe is being
  // closed) for an anonymous pipe, which counts as a broken pipe here; a
  // pipe that is not connected keeps its own code.
  if (e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED || e == ERROR_NO_DATA) {
    raise(SIGPIPE);
    errno = e == ERROR_PIPE_NOT_CONNECTED ? (int)e : EPIPE;
    return -1;
  }
  return m_maperr();
}

extern "C" long lseek(int fd, long offset, int whence) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  static const unsigned long method[3] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  if (whence < 0 || whence > 2) {
    errno = EINVAL;
    return -1;
  }
  SetLastError(0);
  unsigned long r = SetFilePointer(h, offset, 0, method[whence]);
  if (r == INVALID_SET_FILE_POINTER && GetLastError() != 0) return m_maperr();
  return (long)r;
}

// Whether fd is a disk file, whose offset can move: pipes and devices
// answer some seeks without moving anything.
extern "C" int m_fdseekable(int fd) {
  void *h = m_fdhandle(fd);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}
