#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/path.h>
#include "../rt.h"
#include "path_int.h"

namespace {
int driveof(const char *p) {
  if (path::hasdrive(p)) return path::upper(p[0]) - 'A';
  return m_curdrive();
}

// A directory cannot replace a file in one step: the file is moved aside
// under a free name next to it, and moved back when the directory cannot
// take its place.
bool replace_with_dir(const char *from, const char *to) {
  size_t n = strlen(to);
  if (n + 8 > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  char aside[MAX_PATH + 8];
  memcpy(aside, to, n);
  for (int i = 0; i < 100; ++i) {
    aside[n] = '.';
    aside[n + 1] = '~';
    aside[n + 2] = char('0' + i / 10);
    aside[n + 3] = char('0' + i % 10);
    aside[n + 4] = 0;
    if (!MoveFileA(to, aside)) {
      DWORD e = GetLastError();
      if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) continue;
      return false;
    }
    if (MoveFileA(from, to)) {
      unlink(aside);
      return true;
    }
    DWORD e = GetLastError();
    MoveFileA(aside, to);
    SetLastError(e);
    return false;
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return false;
}

// Windows NT: the target is replaced in one step, so that a move that fails
// leaves both names as they were. A read-only target loses that attribute
// only for the time of the move; a directory target is never replaced.
bool replace_nt(const char *from, const char *to) {
  DWORD ta = GetFileAttributesA(to);
  if (ta != INVALID_FILE_ATTRIBUTES && (ta & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  DWORD fa = GetFileAttributesA(from);
  if (fa != INVALID_FILE_ATTRIBUTES && (fa & FILE_ATTRIBUTE_DIRECTORY)) return replace_with_dir(from, to);
  bool ro = ta != INVALID_FILE_ATTRIBUTES && (ta & FILE_ATTRIBUTE_READONLY);
  if (ro) SetFileAttributesA(to, ta & ~(DWORD)FILE_ATTRIBUTE_READONLY);
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
  DWORD e = GetLastError();
  if (ro) SetFileAttributesA(to, ta);
  SetLastError(e);
  return false;
}
}  // namespace

extern "C" int rename(const char *from, const char *to) {
  if (!from || !to) {
    errno = EINVAL;
    return -1;
  }
  if (driveof(from) != driveof(to)) {
    errno = EXDEV;
    return -1;
  }
  if (MoveFileA(from, to)) return 0;
  DWORD e = GetLastError();
  bool win95 = m_iswin95();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) {
    if (!win95) return replace_nt(from, to) ? 0 : m_maperr();
    unlink(to);
    if (MoveFileA(from, to)) return 0;
    e = GetLastError();
  }
  if (win95 && e == ERROR_FILE_NOT_FOUND) {
    if (access(from, F_OK) < 0 || access(to, F_OK) < 0) {
      errno = ENOENT;
      return -1;
    }
    unlink(to);
    if (MoveFileA(from, to)) return 0;
    e = GetLastError();
  }
  SetLastError(e);
  return m_maperr();
}

// remove takes files and empty directories.
extern "C" int remove(const char *p) {
  DWORD a = GetFileAttributesA(p);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return rmdir(p);
  return unlink(p);
}
