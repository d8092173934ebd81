/*
 * Opens a path through CreateFileA and has m_fdalloc turn the handle into a descriptor. The flags
 * first become file attributes, a disposition and an access mode; is_device can then override the
 * last two. A path with a slash is made absolute before the call, and system failures on the way
 * return through m_maperr. creat is open with fixed flags.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/win32.h>
#include "../rt.h"
#include "fd_int.h"

namespace {
// Names that open an existing device whatever the flags; *rw tells how the
// console is opened: 1 read-write (CONIN$, CONOUT$), -1 read-only (con on
// Windows 95), 0 as asked.
bool is_device(const char *p, bool win95, int *rw) {
  size_t n = strlen(p);
  *rw = 0;
  // Testing n first keeps an empty path from reading p[-1].
  if (n && p[n - 1] == ':') return true;
  auto sl = [](char c) { return c == '/' || c == '\\'; };
  if (n >= 4 && sl(p[0]) && sl(p[1]) && p[2] == '.' && sl(p[3])) return true;
  if (!win95 && (strcasecmp(p, "CONIN$") == 0 || strcasecmp(p, "CONOUT$") == 0)) {
    *rw = 1;
    return true;
  }
  if (win95 && strcasecmp(p, "con") == 0) {
    *rw = -1;
    return true;
  }
  return false;
}
}  // namespace

extern "C" int open(const char *path, int flags, ...) {
  int mode = 0;
  // The third argument is read only with O_CREAT, since callers may omit it otherwise.
  if (flags & O_CREAT) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, int);
    va_end(ap);
  }
  unsigned long attrs = FILE_ATTRIBUTE_NORMAL;
  if (flags & O_CREAT) {
    int m = mode & ~m_umask;
    attrs = 0;
    // Read-only needs all three write bits clear after the umask: 0666 under umask 022 leaves
    // 0644, which stays writable.
    if (!(m & 0222)) attrs |= FILE_ATTRIBUTE_READONLY;
    if (m & 0x800) attrs |= FILE_ATTRIBUTE_HIDDEN;
    if (m & 0x400) attrs |= FILE_ATTRIBUTE_SYSTEM;
    if (m & 0x200) attrs |= FILE_ATTRIBUTE_ARCHIVE;
    if (!attrs) attrs = FILE_ATTRIBUTE_NORMAL;
  }
  unsigned long disp;
  bool creat = flags & O_CREAT, trunc = flags & O_TRUNC;
  if (creat && (flags & O_EXCL)) disp = CREATE_NEW;
  else if (creat && trunc) disp = CREATE_ALWAYS;
  else if (creat) disp = OPEN_ALWAYS;
  else if (trunc) disp = TRUNCATE_EXISTING;
  else disp = OPEN_EXISTING;

  int acc = flags & O_ACCMODE;
  int devrw;
  if (is_device(path, m_iswin95(), &devrw)) {
    // A device is already there, so the creating and truncating dispositions are dropped.
    disp = OPEN_EXISTING;
    if (devrw > 0) acc = O_RDWR;
    else if (devrw < 0 && acc != O_WRONLY) acc = O_RDONLY;
  }
  unsigned long access = acc == O_RDONLY ? GENERIC_READ
                         : acc == O_WRONLY ? GENERIC_WRITE
                                           : GENERIC_READ | GENERIC_WRITE;
  char full[MAX_PATH + 1];
  const char *name = path;
  if (strchr(path, '/') || strchr(path, '\\')) {
    unsigned long n = GetFullPathNameA(path, sizeof full, full, 0);
    if (n == 0) return m_maperr();
    // When the buffer is too small the call returns the size it needs, and full holds no usable
    // path.
    if (n >= sizeof full) {
      errno = ENAMETOOLONG;
      return -1;
    }
    name = full;
  }
  HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, disp, attrs, 0);
  if (h == INVALID_HANDLE_VALUE) return m_maperr();
  int fd = m_fdalloc(h);
  if (fd < 0) {
    // No descriptor refers to the handle, so it must be closed here or it leaks.
    CloseHandle(h);
    return -1;
  }
  if (flags & O_APPEND) SetFilePointer(h, 0, 0, FILE_END);
  return fd;
}

extern "C" int creat(const char *path, mode_t mode) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}
