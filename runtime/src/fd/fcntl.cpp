// fcntl: descriptor flags, duplication to a lowest slot, and record locks
// over Win32 byte-range locks.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "fd_int.h"

namespace {
int lock(void *h, int cmd, struct flock *lk) {
  long start;
  if (lk->l_whence == 0) {
    start = lk->l_start;
  } else if (lk->l_whence == 1 || lk->l_whence == 2) {
    // The end is the file's size: seeking there would move the position.
    SetLastError(0);
    unsigned long base = lk->l_whence == 1 ? SetFilePointer(h, 0, 0, FILE_CURRENT) : GetFileSize(h, 0);
    // 0xffffffff can be a real offset or size, so it counts as a failure only when an error is
    // set; hence the clearing above.
    if (base == 0xffffffffu && GetLastError() != 0) {
      errno = EINVAL;
      return -1;
    }
    start = (long)base + lk->l_start;
  } else {
    errno = EINVAL;
    return -1;
  }
  OVERLAPPED ov = {};
  ov.u.s.Offset = (unsigned long)start;
  unsigned long len = (unsigned long)lk->l_len;
  auto lock_range = [&](bool excl, bool wait) {
    OVERLAPPED o = ov;
    unsigned long fl = (excl ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    return LockFileEx(h, fl, 0, len, 0, &o) != 0;
  };
  auto try_lock = [&](bool excl) { return lock_range(excl, false); };
  auto unlock = [&]() {
    OVERLAPPED o = ov;
    return UnlockFileEx(h, 0, len, 0, &o) != 0;
  };
  if (cmd == F_GETLK) {
    if (lk->l_type == F_UNLCK) {
      errno = EINVAL;
      return -1;
    }
    // Probes by taking the lock and releasing it at once. When an exclusive try fails but a shared
    // one succeeds, only shared locks stand in the way, reported as F_RDLCK; when a shared try
    // fails, an exclusive lock does, reported as F_WRLCK.
    bool excl = lk->l_type == F_WRLCK;
    if (try_lock(excl)) {
      unlock();
      lk->l_type = F_UNLCK;
      return 0;
    }
    if (excl) {
      if (try_lock(false)) {
        unlock();
        lk->l_type = F_RDLCK;
      } else {
        lk->l_type = F_WRLCK;
      }
    } else {
      lk->l_type = F_WRLCK;
    }
    // start is already absolute, whichever whence the caller gave.
    lk->l_whence = 0;
    lk->l_start = start;
    lk->l_len = 1;
    return 0;
  }
  bool ok = lk->l_type == F_UNLCK ? unlock() : lock_range(lk->l_type == F_WRLCK, cmd == F_SETLKW);
  if (!ok) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}
}  // namespace

extern "C" int fcntl(int fd, int cmd, ...) {
  void *h = m_fdhandle(fd);
  if (!h) return -1;
  va_list ap;
  va_start(ap, cmd);
  long arg = 0;
  struct flock *lk = 0;
  // The type of the third argument depends on cmd, so it is fetched as a pointer only for the lock
  // commands.
  if (cmd >= F_GETLK && cmd <= F_SETLKW) lk = va_arg(ap, struct flock *);
  else arg = va_arg(ap, long);
  va_end(ap);
  switch (cmd) {
    case F_DUPFD: {
      if (arg < 0) {
        errno = EINVAL;
        return -1;
      }
      int to = (int)arg;
      while (to < m_fdcount && m_fdtab[to]) ++to;
      // Slot to is free or past the table, so dup2 closes nothing and grows the table if needed:
      // with 10 slots and arg 20, it grows to 21.
      return dup2(fd, to);
    }
    case F_GETFD: {
      // Close-on-exec is the handle not being inheritable; report it so.
      unsigned long fl = 0;
      if (h == INVALID_HANDLE_VALUE || !GetHandleInformation(h, &fl)) return 0;
      return (fl & HANDLE_FLAG_INHERIT) ? 0 : FD_CLOEXEC;
    }
    case F_SETFD: {
      if (h == INVALID_HANDLE_VALUE) return 0;
      // Inheritance is changed by swapping in a duplicate handle. It is made before the old one
      // closes, so a failure here leaves the descriptor as it was; handle values saved earlier
      // become stale.
      void *nh = m_duphandle(h, !(arg & FD_CLOEXEC));
      if (!nh) return m_maperr();
      CloseHandle(h);
      m_fdtab[fd] = nh;
      return 0;
    }
    case F_SETFL: return 0;
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
      if (!lk) {
        errno = EINVAL;
        return -1;
      }
      return lock(h, cmd, lk);
    default: errno = EINVAL; return -1;
  }
}
