/*
 * String work on path names: joining two into a malloc'd result that the caller frees, telling how
 * one starts, and finding its last component.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include "path_int.h"

extern "C" char *m_pathjoin(const char *dir, const char *name) {
  if (!dir || !name) {
    errno = ENAMETOOLONG;
    return 0;
  }
  size_t dl = strlen(dir), nl = strlen(name);
  // A '/' after "C:" would turn a drive-relative name into a rooted one, so "C:" and "x" give
  // "C:x".
  bool sep = nl && dl && !path::issep(dir[dl - 1]) && dir[dl - 1] != ':';
  size_t total = dl + sep + nl + 1;
  if (total > 260) {
    errno = ENAMETOOLONG;
    return 0;
  }
  char *r = (char *)malloc(total);
  if (!r) {
    errno = ENOMEM;
    return 0;
  }
  memcpy(r, dir, dl);
  if (sep) r[dl] = '/';
  memcpy(r + dl + sep, name, nl + 1);
  return r;
}

extern "C" int m_pathkind(const char *p) {
  if (path::issep(p[0])) return -1;
  return path::hasdrive(p) ? 1 : 0;
}

extern "C" char *m_basename(char *p) {
  if (path::hasdrive(p)) p += 2;
  char *b = p;
  for (; *p; ++p)
    if (path::issep(*p)) b = p + 1;
  return b;
}
