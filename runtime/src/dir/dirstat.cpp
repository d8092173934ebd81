#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <zeb/dir.h>
#include "../stat/stat_int.h"
#include "dir_int.h"

// Status of the entry just read, from its search data.
extern "C" int m_dirstat(DIR *d, struct stat *st) {
  size_t nl = strlen(d->fd.cFileName);
  if ((size_t)d->len + nl > 258) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char name[264];
  memcpy(name, d->path, d->len);
  memcpy(name + d->len, d->fd.cFileName, nl + 1);
  BY_HANDLE_FILE_INFORMATION info;
  m_findinfo(&d->fd, &info);
  return m_fillstat(&info, name, 0, st);
}
