// Setting variables for getenv inside a test: environ is this process's own
// copy of the Win32 environment, so a test changes it directly (TMPDIR set
// on the Linux side would upset Wine itself).
#ifndef ZEB_TEST_TESTENV_H
#define ZEB_TEST_TESTENV_H
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/win32.h>

namespace testenv {
// value NULL removes the variable.
inline void set(const char *name, const char *value) {
  size_t n = strlen(name), count = 0;
  while (environ && environ[count]) ++count;
  char **e = (char **)malloc((count + 2) * sizeof(char *));
  size_t k = 0;
  for (size_t i = 0; i < count; ++i)
    if (!(strncmp(environ[i], name, n) == 0 && environ[i][n] == '=')) e[k++] = environ[i];
  if (value) {
    char *v = (char *)malloc(n + strlen(value) + 2);
    strcpy(v, name);
    strcat(v, "=");
    strcat(v, value);
    e[k++] = v;
  }
  e[k] = 0;
  environ = e;
}

// The directory this test runs in, as a Win32 path, and a name under it.
inline const char *here(const char *name) {
  static char buf[MAX_PATH * 2];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  if (n && buf[n - 1] != '\\') buf[n++] = '\\';
  strcpy(buf + n, name);
  return buf;
}

// Writes text to a file (binary), creating it; returns 0 on success.
inline int writefile(const char *path, const char *text) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD w = 0;
  BOOL ok = WriteFile(h, text, (DWORD)strlen(text), &w, 0);
  CloseHandle(h);
  return ok && w == strlen(text) ? 0 : -1;
}

// Reads a whole small file into buf; returns the length or -1.
inline int readfile(const char *path, char *buf, int size) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD r = 0;
  BOOL ok = ReadFile(h, buf, (DWORD)size - 1, &r, 0);
  CloseHandle(h);
  if (!ok) return -1;
  buf[r] = 0;
  return (int)r;
}
}  // namespace testenv
#endif
