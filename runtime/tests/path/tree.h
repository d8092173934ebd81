// Fixture trees for the file tests, made with Win32 calls alone so that the
// calls under test are not used to build or clear them.
#ifndef PATH_TEST_TREE_H
#define PATH_TEST_TREE_H
#include <string.h>
#include <zeb/win32.h>

namespace tree {
// Removes path and everything below it; read-only entries included.
inline void clear(const char *path) {
  DWORD a = GetFileAttributesA(path);
  if (a == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileA(path);
    return;
  }
  char pat[MAX_PATH + 4];
  size_t n = strlen(path);
  if (n + 3 >= sizeof pat) return;
  memcpy(pat, path, n);
  memcpy(pat + n, "\\*", 3);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pat, &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
      char sub[MAX_PATH + 4];
      size_t m = strlen(fd.cFileName);
      if (n + 1 + m >= sizeof sub) continue;
      memcpy(sub, path, n);
      sub[n] = '\\';
      memcpy(sub + n + 1, fd.cFileName, m + 1);
      clear(sub);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(path);
}

// A fresh empty directory.
inline bool fresh(const char *path) {
  clear(path);
  return CreateDirectoryA(path, 0) != 0;
}

inline bool dir(const char *path) { return CreateDirectoryA(path, 0) != 0; }

// A file holding text; attrs (FILE_ATTRIBUTE_*) are set afterwards when given.
inline bool file(const char *path, const char *text = "", DWORD attrs = 0) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, text, (DWORD)strlen(text), &put, 0) && put == strlen(text);
  CloseHandle(h);
  if (ok && attrs) ok = SetFileAttributesA(path, attrs) != 0;
  return ok;
}

// The whole text of a small file into buf ("" when missing); false when missing.
inline bool text(const char *path, char *buf, unsigned size) {
  buf[0] = 0;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  ReadFile(h, buf, size - 1, &got, 0);
  buf[got] = 0;
  CloseHandle(h);
  return true;
}

inline bool exists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
inline DWORD attrs(const char *path) { return GetFileAttributesA(path); }

// Sets the last write (and access) time of a file to a UTC date and time.
inline bool settime(const char *path, int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME st = {(WORD)y, (WORD)mo, 0, (WORD)d, (WORD)h, (WORD)mi, (WORD)s, 0};
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  DWORD a = GetFileAttributesA(path);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) SetFileAttributesA(path, a & ~1UL);
  HANDLE f = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, 0);
  bool ok = f != INVALID_HANDLE_VALUE && SetFileTime(f, 0, &ft, &ft);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) SetFileAttributesA(path, a);
  return ok;
}
}  // namespace tree
#endif
