#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>
#include <zeb/fd.h>
#include <zeb/stat.h>
#include <zeb/win32.h>

// Sets last access and last write (creation untouched); a read-only file
// loses that attribute only for the time of the call.
extern "C" int utime(const char *path, const struct utimbuf *times) {
  FILETIME at, mt;
  if (times) {
    m_time2ft(times->actime, &at);
    m_time2ft(times->modtime, &mt);
  } else {
    m_time2ft(time(0), &at);
    mt = at;
  }
  DWORD a = GetFileAttributesA(path);
  if (a == INVALID_FILE_ATTRIBUTES) return m_maperr();
  bool ro = (a & FILE_ATTRIBUTE_READONLY) != 0;
  if (ro && !SetFileAttributesA(path, a & ~FILE_ATTRIBUTE_READONLY)) return m_maperr();
  int r = 0;
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, 0);
  if (h == INVALID_HANDLE_VALUE) r = m_maperr();
  else {
    if (!SetFileTime(h, 0, &at, &mt)) r = m_maperr();
    CloseHandle(h);
  }
  if (ro) SetFileAttributesA(path, a);
  return r;
}
