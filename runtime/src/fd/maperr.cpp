// m_maperr: errno from the system's last error.
#include <errno.h>
#include <zeb/fd.h>
#include <zeb/win32.h>

extern "C" int m_maperr(void) {
  unsigned long e = GetLastError();
  switch (e) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: errno = ENOENT; break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    // Codes without a case above reach errno unchanged, as raw system numbers.
    default: errno = (int)e;
  }
  // Constant, so that a caller can fail with "return m_maperr()".
  return -1;
}
