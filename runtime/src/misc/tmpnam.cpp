// Temporary file names under /tmp of the current drive (not mapped through
// the root directory).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include "misc_int.h"

namespace {
char own[14];
}

// /tmp must be a directory: a name that stat merely fails to find is no use
// when the directory itself is missing (a missing directory is reported as a
// missing file by some systems). A missing /tmp, a failing stat and a /tmp
// whose every name is taken are reported as NULL with errno 3 (path not
// found), s left holding an empty string.
extern "C" char *tmpnam(char *s) {
  char *buf = s ? s : own;
  struct stat st;
  if (stat("/tmp", &st) == 0 && S_ISDIR(st.st_mode)) {
    strcpy(buf, "/tmp/");
    if (m_tmpunused(buf, buf + 5)) return buf;
  }
  buf[0] = 0;
  errno = ENOTDIR;
  return 0;
}
