// Temporary file names in a usable directory.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/path.h>
#include "misc_int.h"

namespace {
bool usable(const char *dir) {
  struct stat st;
  return dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0300) == 0300;
}
}  // namespace

extern "C" char *tempnam(const char *dir, char *pfx) {
  char tmp[] = "/tmp";
  char *rooted = 0;
  const char *d = 0;
  if (usable(dir)) {
    d = dir;
  } else if (usable(getenv("TMPDIR"))) {
    d = getenv("TMPDIR");
  } else {
    // m_rootpath's buffer is shared: keep a copy while stat runs.
    const char *m = m_rootpath(tmp);
    rooted = (char *)malloc(strlen(m) + 1);
    if (!rooted) {
      errno = ENOMEM;
      return 0;
    }
    strcpy(rooted, m);
    if (usable(rooted)) d = rooted;
    else if (usable(".")) d = ".";
  }
  if (!d) {
    free(rooted);
    errno = ENOTDIR;
    return 0;
  }
  if (pfx && strlen(pfx) > 4) pfx[4] = 0;
  size_t dl = strlen(d), pl = pfx ? strlen(pfx) : 0;
  char *name = (char *)malloc(dl + 1 + pl + 9);
  if (!name) {
    free(rooted);
    errno = ENOMEM;
    return 0;
  }
  char *p = name;
  for (size_t i = 0; i < dl; ++i) *p++ = d[i] == '\\' ? '/' : d[i];
  if (dl == 0 || (d[dl - 1] != '/' && d[dl - 1] != '\\')) *p++ = '/';
  if (pl) memcpy(p, pfx, pl);
  p += pl;
  free(rooted);
  if (m_tmpunused(name, p)) return name;
  // Every name taken, or the directory can't be searched after all.
  if (errno == 0 || errno == ENOENT) errno = EEXIST;
  free(name);
  return 0;
}
