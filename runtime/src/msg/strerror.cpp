// strerror: Win32 codes get the system's own text; the negative codes of the
// POSIX errors Win32 lacks get catalog messages.
#include <errno.h>
#include <string.h>
#include <zeb/msg.h>
#include <zeb/win32.h>

namespace {
char sysbuf[256];

const char *const negative[] = {
    "641##unknown error",           // -1
    "4029##name too long",          // ENAMETOOLONG
    "695##argument too large",      // EDOM
    "696##result too large",        // ERANGE
    "697##no such process",         // ESRCH
    "698##no space left on device", // ENOSPC
    "699##directory not empty",     // ENOTEMPTY
    "4837##interrupt",              // EINTR
};
}  // namespace

extern "C" char *strerror(int errnum) {
  int saved = errno;
  char *r;
  if (errnum == 1106) {
    r = (char *)"Unsupported block size on write, or incorrect block size on read";
  } else if (errnum < 0) {
    r = m_strmsg(errnum >= -8 ? negative[-errnum - 1] : negative[0]);
  } else {
    // The system's text, at most 255 bytes, without its line end.
    char *p = 0;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             0, (DWORD)errnum, 0, (LPSTR)&p, 0, 0);
    if (!p) n = 0;
    if (n > sizeof sysbuf - 1) n = sizeof sysbuf - 1;
    if (n) memcpy(sysbuf, p, n);
    while (n && (sysbuf[n - 1] == '\n' || sysbuf[n - 1] == '\r' || sysbuf[n - 1] == ' '))
      --n;
    sysbuf[n] = 0;
    if (p) LocalFree(p);
    r = sysbuf;
  }
  errno = saved;
  return r;
}
