// The root-directory mapping. Run without ROOTDIR (names pass unchanged) and,
// from this directory's CMakeLists.txt, with ROOTDIR set to C:/zeb/ and to /.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include "check.h"

static const char *map(const char *p) {
  static char buf[100];
  strcpy(buf, p);
  return m_rootpath(buf);
}

int main() {
  const char *root = getenv("ROOTDIR");
  char rel[] = "etc/passwd";
  CHECK(m_rootpath(rel) == rel);   // relative names are never mapped
  CHECK(m_rootpath(0) == 0);
  if (!root) {
    char abs[] = "/etc/passwd";
    CHECK(m_rootpath(abs) == abs);
  } else if (strcmp(root, "C:/zeb/") == 0) {
    CHECK_EQ_STR(map("/etc/passwd"), "C:/zeb/etc/passwd");
    CHECK_EQ_STR(map("\\tmp"), "C:/zeb\\tmp");
    CHECK_EQ_STR(map("/"), "C:/zeb/");
    // One buffer, reused and grown for a longer name.
    char longer[200] = "/";
    memset(longer + 1, 'n', 150);
    char *r = m_rootpath(longer);
    CHECK(strlen(r) == 157 && strncmp(r, "C:/zeb/nnn", 10) == 0);
    CHECK_EQ_STR(map("/x"), "C:/zeb/x");
  } else if (strcmp(root, "/") == 0) {
    CHECK_EQ_STR(map("/etc/group"), "//etc/group");   // a one-character prefix stays whole
  } else {
    CHECK(!"unexpected ROOTDIR");
  }
  return CHECK_DONE();
}
