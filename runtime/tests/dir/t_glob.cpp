// glob over a fixture tree: component-by-component expansion, sorting, every
// flag and every result code.
#include <errno.h>
#include <glob.h>
#include <string.h>
#include "check.h"
#include "path/tree.h"

#define R "scratch_glob/src/"

// Expands pattern and compares the names with want (NULL-ended); result
// must be res.
static void expect(const char *pattern, int flags, int res, const char *const *want, int line) {
  glob_t g;
  memset(&g, 0x55, sizeof g);
  int r = glob(pattern, flags, 0, &g);
  if (r != res) check::fail_int(__FILE__, line, pattern, r, res);
  size_t n = 0;
  while (want[n]) ++n;
  if (g.gl_pathc != n) check::fail_int(__FILE__, line, pattern, (long)g.gl_pathc, (long)n);
  for (size_t i = 0; i < n && i < g.gl_pathc; ++i)
    if (!g.gl_pathv[i] || strcmp(g.gl_pathv[i], want[i]) != 0) check::fail_str(__FILE__, line, pattern, g.gl_pathv[i], want[i]);
  if (g.gl_pathv[g.gl_pathc] != 0) check::fail(__FILE__, line, "vector not NULL-terminated");
  CHECK_EQ_INT(g.gl_offs, 0);
  globfree(&g);
}
#define EXPECT(pat, flags, res, ...)                      \
  do {                                                    \
    static const char *const w[] = {__VA_ARGS__};         \
    expect(pat, flags, res, w, __LINE__);                 \
  } while (0)

static const char *lastdir;
static int lasterr, calls;
static int refuse(const char *path, int err) {
  lastdir = path;
  lasterr = err;
  ++calls;
  return 1;
}
static int shrug(const char *, int) {
  ++calls;
  return 0;
}

int main() {
  CHECK(tree::fresh("scratch_glob"));
  CHECK(tree::dir("scratch_glob/src"));
  CHECK(tree::dir(R "one"));
  CHECK(tree::dir(R "two"));
  CHECK(tree::dir(R ".hid"));
  CHECK(tree::file(R "one/x.h"));
  CHECK(tree::file(R "one/y.c"));
  CHECK(tree::file(R "two/z.h"));
  CHECK(tree::file(R "two/.dot.h"));
  CHECK(tree::file(R ".hid/w.h"));
  CHECK(tree::file(R "three"));
  CHECK(tree::file(R "Main.c"));
  CHECK(tree::file(R "alpha.c", "", FILE_ATTRIBUTE_READONLY));
  CHECK(tree::file(R "readme.txt", "", FILE_ATTRIBUTE_HIDDEN));

  EXPECT(R "*/*.h", 0, 0, R "one/x.h", R "two/z.h", 0);
  EXPECT("scratch_glob/*/one", 0, 0, R "one", 0);
  EXPECT(R "*/x.h", 0, 0, R "one/x.h", 0);   // the file "three" is no directory to look in
  EXPECT(R "*.c", 0, 0, R "Main.c", R "alpha.c", 0);
  EXPECT(R "*.C", 0, 0, R "Main.c", R "alpha.c", 0);
  EXPECT(R "[a-m]*", 0, 0, R "Main.c", R "alpha.c", 0);
  EXPECT(R "?????", 0, 0, R "three", 0);
  EXPECT(R ".*", 0, 0, R ".", R "..", R ".hid", 0);
  EXPECT(R "*", GLOB_MARK, 0, R "Main.c", R "alpha.c", R "one/", R "readme.txt", R "three", R "two/", 0);
  EXPECT("scratch_glob\\src\\t*", 0, 0, "scratch_glob\\src\\three", "scratch_glob\\src\\two", 0);
  // A backslash separates components whether or not it may escape, so
  // GLOB_NOESCAPE changes nothing a pattern can name; the results agree.
  EXPECT("scratch_glob\\src\\t*", GLOB_NOESCAPE, 0, "scratch_glob\\src\\three", "scratch_glob\\src\\two", 0);
  EXPECT(R "[a-m]*", GLOB_NOESCAPE, 0, R "Main.c", R "alpha.c", 0);
  EXPECT(R "*.q", GLOB_NOESCAPE | GLOB_NOCHECK, 0, R "*.q", 0);
  EXPECT(R "*.q", 0, GLOB_NOMATCH, 0);
  EXPECT(R "*.q", GLOB_NOCHECK, 0, R "*.q", 0);
  EXPECT(R "*.q", GLOB_NOCHECK | GLOB_MARK, 0, R "*.q", 0);
  EXPECT(R "readme.txt", 0, 0, R "readme.txt", 0);
  EXPECT(R "one", GLOB_MARK, 0, R "one/", 0);
  EXPECT(R "none.txt", 0, GLOB_NOMATCH, 0);
  EXPECT(R "none.txt", GLOB_NOCHECK, 0, R "none.txt", 0);
  EXPECT("scratch_glob/none/*", 0, GLOB_NOMATCH, 0);
  EXPECT("scratch_glob/none/*", GLOB_ERR, GLOB_ABORTED, 0);
  EXPECT("scratch_glob/none/*", GLOB_ERR | GLOB_NOCHECK, GLOB_ABORTED, 0);

  // errfunc: called with the directory and errno; nonzero stops the walk.
  glob_t g;
  calls = 0;
  CHECK_EQ_INT(glob("scratch_glob/none/*.c", 0, refuse, &g), GLOB_ABORTED);
  CHECK_EQ_INT(calls, 1);
  CHECK_EQ_STR(lastdir, "scratch_glob/none");
  CHECK_EQ_INT(lasterr, ENOTDIR);
  globfree(&g);
  calls = 0;
  CHECK_EQ_INT(glob("scratch_glob/*/*/x.h", 0, shrug, &g), 0);   // "src/three" is skipped, no error
  CHECK_EQ_INT(calls, 0);
  CHECK_EQ_INT(g.gl_pathc, 1);
  globfree(&g);
  calls = 0;
  CHECK_EQ_INT(glob(R "three/*", 0, shrug, &g), GLOB_NOMATCH);
  CHECK_EQ_INT(calls, 1);
  globfree(&g);

  // Unsorted: the same names in some order.
  CHECK_EQ_INT(glob(R "*", GLOB_NOSORT, 0, &g), 0);
  CHECK_EQ_INT(g.gl_pathc, 6);
  int seen = 0;
  const char *all[] = {R "Main.c", R "alpha.c", R "one", R "readme.txt", R "three", R "two"};
  for (size_t i = 0; i < g.gl_pathc; ++i)
    for (int k = 0; k < 6; ++k)
      if (strcmp(g.gl_pathv[i], all[k]) == 0) seen |= 1 << k;
  CHECK_EQ_INT(seen, 63);
  globfree(&g);

  // Reserved slots, then appending: each call's names sorted on their own.
  g.gl_offs = 2;
  CHECK_EQ_INT(glob(R "*.c", GLOB_DOOFFS, 0, &g), 0);
  CHECK_EQ_INT(glob(R "*/*.h", GLOB_DOOFFS | GLOB_APPEND, 0, &g), 0);
  CHECK_EQ_INT(glob(R "*.q", GLOB_DOOFFS | GLOB_APPEND, 0, &g), GLOB_NOMATCH);
  for (int i = 0; i < 12; ++i) CHECK_EQ_INT(glob(R "t*", GLOB_DOOFFS | GLOB_APPEND, 0, &g), 0);   // grows
  CHECK_EQ_INT(g.gl_offs, 2);
  CHECK_EQ_INT(g.gl_pathc, 28);
  CHECK(g.gl_pathv[0] == 0 && g.gl_pathv[1] == 0);
  CHECK_EQ_STR(g.gl_pathv[2], R "Main.c");
  CHECK_EQ_STR(g.gl_pathv[3], R "alpha.c");
  CHECK_EQ_STR(g.gl_pathv[4], R "one/x.h");
  CHECK_EQ_STR(g.gl_pathv[5], R "two/z.h");
  CHECK_EQ_STR(g.gl_pathv[6], R "three");
  CHECK_EQ_STR(g.gl_pathv[29], R "two");
  CHECK(g.gl_pathv[30] == 0);
  globfree(&g);

  // Patterns longer than any name: no match, and under GLOB_NOCHECK the
  // pattern itself, whole.
  static char longpat[4][1300];
  strcpy(longpat[0], R);
  memset(longpat[0] + strlen(R), 'c', 300);   // one component of 300 characters
  strcat(longpat[0], "*");
  strcpy(longpat[1], R);
  for (int i = 0; i < 110; ++i) strcat(longpat[1], "abcdefghi/");   // 1100 characters of directories
  strcat(longpat[1], "*");
  strcpy(longpat[2], R "*");
  for (int i = 0; i < 110; ++i) strcat(longpat[2], "/?????????");
  strcpy(longpat[3], R "[");
  memset(longpat[3] + strlen(longpat[3]), 'x', 1000);
  for (auto &lp : longpat) {
    CHECK_EQ_INT(glob(lp, 0, 0, &g), GLOB_NOMATCH);
    globfree(&g);
    CHECK_EQ_INT(glob(lp, GLOB_NOCHECK, 0, &g), 0);
    CHECK_EQ_INT(g.gl_pathc, 1);
    if (g.gl_pathc == 1) CHECK_EQ_STR(g.gl_pathv[0], lp);
    globfree(&g);
  }

  // A drive prefix: an absolute pattern, and the drive's current directory.
  char abs[300];
  DWORD n = GetCurrentDirectoryA(200, abs);
  CHECK(n > 0 && n < 200);
  char pat[300], want[300];
  strcpy(pat, abs);
  strcat(pat, "\\scratch_glob/src/*.c");
  strcpy(want, abs);
  strcat(want, "\\scratch_glob/src/alpha.c");
  CHECK_EQ_INT(glob(pat, 0, 0, &g), 0);
  CHECK_EQ_INT(g.gl_pathc, 2);
  if (g.gl_pathc == 2) CHECK_EQ_STR(g.gl_pathv[1], want);
  globfree(&g);
  EXPECT("Z:scratch_gl*", 0, 0, "Z:scratch_glob", 0);
  EXPECT("z:scratch_glob/src/M*", 0, 0, "z:scratch_glob/src/Main.c", 0);

  tree::clear("scratch_glob");
  return CHECK_DONE();
}
