// The Windows 95 code paths of stat and rename. win95.sh runs this program
// with the prefix's Windows version set to Windows 95 for it alone.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "check.h"
#include "path/tree.h"
#include "rt.h"

int main() {
  CHECK(GetVersion() & 0x80000000UL);
  if (!(GetVersion() & 0x80000000UL)) return CHECK_DONE();
  CHECK(tree::fresh("scratch_95"));
  struct stat st;

  // Trailing separators are dropped: the directory is found by search.
  CHECK(tree::dir("scratch_95/d"));
  CHECK_EQ_INT(stat("scratch_95/d//", &st), 0);
  CHECK(S_ISDIR(st.st_mode));
  CHECK_EQ_INT(st.st_ino, 3);
  CHECK(m_ntsecurity.win95 && !m_ntsecurity.inuse);
  CHECK_EQ_INT(st.st_uid, 0);
  const char *roots[] = {"C:/", "Z:\\", "/"};
  for (const char *r : roots) {
    CHECK_EQ_INT(stat(r, &st), 0);
    CHECK(S_ISDIR(st.st_mode));
    CHECK_EQ_INT(st.st_ino, 2);
  }

  // rename onto an existing file: the target goes first, then the move.
  char buf[32];
  CHECK(tree::file("scratch_95/a", "a"));
  CHECK(tree::file("scratch_95/b", "b", FILE_ATTRIBUTE_READONLY));
  CHECK_EQ_INT(rename("scratch_95/a", "scratch_95/b"), 0);
  CHECK(!tree::exists("scratch_95/a"));
  CHECK(tree::text("scratch_95/b", buf, sizeof buf));
  CHECK_EQ_STR(buf, "a");
  errno = 0;
  CHECK_EQ_INT(rename("scratch_95/none", "scratch_95/b"), -1);
  CHECK_EQ_INT(errno, ENOENT);
  CHECK(tree::exists("scratch_95/b"));
  errno = 0;
  CHECK_EQ_INT(rename("scratch_95/b", "C:/zeb_95_target"), -1);
  CHECK_EQ_INT(errno, EXDEV);

  tree::clear("scratch_95");
  return CHECK_DONE();
}
