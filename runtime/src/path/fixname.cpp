#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include "path_int.h"

extern "C" char *m_strlwr(char *s) {
  if (!s) return s;
  for (unsigned char *p = (unsigned char *)s; *p; ++p) *p = path::lower(*p);
  return s;
}

void path::storedcase(const char *name, char *comp, size_t len) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(name, &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  FindClose(h);
  if (strlen(fd.cFileName) == len && strncasecmp(fd.cFileName, comp, len) == 0) memcpy(comp, fd.cFileName, len);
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
  if (*last) path::storedcase(p, last, strlen(last));
}
