#include <string.h>
#include <unistd.h>
#include "path.h"

extern "C" char *m_strlwr(char *s) {
  if (!s) return s;
  for (unsigned char *p = (unsigned char *)s; *p; ++p) *p = path::lower(*p);
  return s;
}

extern "C" char *m_fixname(char *buf, const char *p) {
  return path::fixwith(buf, m_fsflags(p) & 0x80);
}

// On a volume that folds case the name is lower-cased; elsewhere the last
// component is spelt as the directory holds it (only when the stored name has
// the same letters, so the buffer never grows).
extern "C" void m_filecase(char *p) {
  if (!p) return;
  if (m_fsflags(p) & 0x80) {
    m_strlwr(p);
    return;
  }
  char *last = p;
  for (char *q = p; *q; ++q)
    if (path::issep(*q) || *q == ':') last = q + 1;
  if (!*last) return;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(p, &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  FindClose(h);
  size_t n = strlen(last);
  if (strlen(fd.cFileName) == n && strcasecmp(fd.cFileName, last) == 0) memcpy(last, fd.cFileName, n);
}
