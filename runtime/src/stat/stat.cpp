#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/path.h>
#include <zeb/win32.h>
#include "../fd/fd_int.h"
#include "../rt.h"
#include "stat_int.h"

namespace {
char *full;          // full-path buffer, grown as needed
DWORD fullcap;

// Grows the buffer to need bytes, keeping what it holds.
bool grow(DWORD need) {
  if (need <= fullcap) return true;
  char *b = (char *)malloc(need);
  if (!b) return false;
  if (full) memcpy(b, full, fullcap);
  free(full);
  full = b;
  fullcap = need;
  return true;
}

// The Windows 95 root forms: "\", "X:\", "\\server\share", each with or
// without a trailing separator.
bool rootform(const char *n) {
  size_t len = strlen(n);
  if (len && names::issep(n[len - 1])) --len;
  if (len == 0 && names::issep(n[0])) return true;
  if (len == 2 && n[1] == ':') return true;
  if (len > 2 && names::issep(n[0]) && names::issep(n[1])) {
    int parts = 0;
    for (size_t i = 2; i < len; ++i)
      if (names::issep(n[i])) ++parts;
    return parts == 1;
  }
  return false;
}

// A directory that the search cannot see (a drive root): only its attributes.
bool rootinfo(const char *n, BY_HANDLE_FILE_INFORMATION *info) {
  DWORD a = GetFileAttributesA(n);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  memset(info, 0, sizeof *info);
  info->dwFileAttributes = a;
  return true;
}

// GetFileAttributesEx, which Windows 95 lacks: looked up once.
typedef BOOL(WINAPI *AttrExFn)(LPCSTR, int, void *);
struct AttrData {
  DWORD attrs;
  FILETIME created, accessed, written;
  DWORD sizehigh, sizelow;
};

// The information a search would give of one file, asked of the file
// itself: one query where the search opens and reads its directory. Only
// for full names whose last part a search can find (no pattern characters,
// no trailing separator, no share root or device); false when the system
// cannot tell, and the search then decides (with its own error, or for a
// root, a FIFO or a device). A file that is not there (error 2: its
// directory exists) is not searched for: *missing is set.
bool attrinfo(const char *n, BY_HANDLE_FILE_INFORMATION *info, bool *missing) {
  *missing = false;
  static AttrExFn attrex;
  static bool looked;
  if (!looked) {
    HMODULE k = GetModuleHandleA("kernel32.dll");
    if (k) attrex = (AttrExFn)(void *)GetProcAddress(k, "GetFileAttributesExA");
    looked = true;
  }
  size_t len = strlen(n);
  if (!attrex || !len || names::issep(n[len - 1]) || strpbrk(n, "?*") ||
      (names::issep(n[0]) && names::issep(n[1])))
    return false;
  AttrData d;
  if (!attrex(n, 0, &d)) {
    *missing = GetLastError() == ERROR_FILE_NOT_FOUND;
    return false;
  }
  WIN32_FIND_DATAA fd;
  memset(&fd, 0, sizeof fd);
  fd.dwFileAttributes = d.attrs;
  fd.ftCreationTime = d.created;
  fd.ftLastAccessTime = d.accessed;
  fd.ftLastWriteTime = d.written;
  fd.nFileSizeHigh = d.sizehigh;
  fd.nFileSizeLow = d.sizelow;
  m_findinfo(&fd, info);
  return true;
}

// Search information of one name; isroot is set for names that the search
// cannot see but that are directories (drive roots).
int findinfo(const char *n, BY_HANDLE_FILE_INFORMATION *info, bool *isroot) {
  *isroot = false;
  if (strpbrk(n, "?*")) {
    errno = ENOENT;
    return -1;
  }
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(n, &fd);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (rootinfo(n, info)) {
      *isroot = true;
      return 0;
    }
    SetLastError(e);
    return m_maperr();
  }
  FindClose(h);
  if (m_ntsecurity.win95 && rootform(n) && rootinfo(n, info)) {
    *isroot = true;
    return 0;
  }
  m_findinfo(&fd, info);
  return 0;
}
}  // namespace

extern "C" int stat(const char *path, struct stat *st) {
  m_ntsecset();
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  if (!*path) {
    errno = ENOENT;
    return -1;
  }
  if (!grow(260)) {
    errno = ENOMEM;
    return -1;
  }
  char *filepart;
  DWORD n = GetFullPathNameA(path, fullcap, full, &filepart);
  if (n >= fullcap) {
    if (!grow(n + 2)) {
      errno = ENOMEM;
      return -1;
    }
    n = GetFullPathNameA(path, fullcap, full, &filepart);
    if (n == 0 || n >= fullcap) {
      DWORD e = GetLastError();
      fputs("stat(): INTERNAL error: ", stdout);
      printf("GetFullPathName(%s) failed: %s\n", path, strerror((int)e));
      errno = EINVAL;
      return -1;
    }
  }
  if (n == 0) return m_maperr();
  if (m_ntsecurity.win95) {
    if (!(path[0] && path[1] == ':') && full[1] == ':' && names::issep(full[2]) && names::issep(full[3])) {
      memmove(full, full + 2, n - 1);
      n -= 2;
    }
    while (n > 3 && names::issep(full[n - 1])) full[--n] = 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool isroot = false, missing = false;
  if (!(!m_ntsecurity.win95 && attrinfo(full, &info, &missing))) {
    if (missing) {
      errno = ENOENT;
      return -1;
    }
    if (findinfo(full, &info, &isroot) < 0) return -1;
  }
  if (m_ntsecurity.inuse && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !names::issep(full[n - 1])) {
    if (!grow(n + 2)) {
      errno = ENOMEM;
      return -1;
    }
    full[n++] = '\\';
    full[n] = 0;
  }
  if (m_ntsecurity.inuse && isroot) {
    HANDLE h = CreateFileA(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION hi;
      if (GetFileInformationByHandle(h, &hi)) info = hi;
      CloseHandle(h);
    }
  }
  if (m_fillstat(&info, full, 0, st) < 0) return -1;
  if (isroot) st->st_ino = 2;
  if (names::hasdrive(full))
    st->st_dev = names::upper(full[0]) - 'A' + 1;
  else
    st->st_dev = m_curdrive() + 1;
  return 0;
}

extern "C" int fstat(int fd, struct stat *st) {
  void *h = m_fdhandle(fd);
  if (h == INVALID_HANDLE_VALUE) errno = EBADF;
  if (!h || h == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return m_maperr();
  return m_fillstat(&info, 0, h, st);
}
