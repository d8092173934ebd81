// Directory streams over a fixture tree: the listing (hidden and read-only
// entries, "." and ".."), positions, m_dirstat and the errors of opendir.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <zeb/dir.h>
#include "check.h"
#include "path/tree.h"

static const char *names[] = {".", "..", "Alpha.c", "beta.h", ".hidden", "ReadOnly", "Sub"};
static const int count = sizeof names / sizeof names[0];

static int find(const char *n) {
  for (int i = 0; i < count; ++i)
    if (strcmp(names[i], n) == 0) return i;
  return -1;
}

// Reads the rest of the stream; each name once, every one of them seen.
static void listing(DIR *d, long from) {
  int seen[count] = {};
  long pos = from;
  while (struct dirent *e = readdir(d)) {
    int i = find(e->d_name);
    CHECK(i >= 0);
    if (i >= 0) ++seen[i];
    CHECK_EQ_INT(telldir(d), ++pos);
    struct stat st;
    CHECK_EQ_INT(m_dirstat(d, &st), 0);
    if (i == find("ReadOnly")) CHECK_EQ_INT(st.st_mode & ~S_IARCHIVE, S_IFREG | 0555);
    if (i == find("Sub")) CHECK(S_ISDIR(st.st_mode));
    if (i == find("Alpha.c")) {
      CHECK_EQ_INT(st.st_size, 3);
      CHECK_EQ_INT(st.st_ino, 3);
    }
  }
  if (from == 0)
    for (int i = 0; i < count; ++i) CHECK_EQ_INT(seen[i], 1);
  CHECK(readdir(d) == 0);   // stays at the end
}

int main() {
  CHECK(tree::fresh("scratch_dir"));
  CHECK(tree::file("scratch_dir/Alpha.c", "abc"));
  CHECK(tree::file("scratch_dir/beta.h", "b"));
  CHECK(tree::file("scratch_dir/.hidden", "h", FILE_ATTRIBUTE_HIDDEN));
  CHECK(tree::file("scratch_dir/ReadOnly", "r", FILE_ATTRIBUTE_READONLY));
  CHECK(tree::dir("scratch_dir/Sub"));

  const char *forms[] = {"scratch_dir", "scratch_dir/", "scratch_dir\\"};
  for (const char *f : forms) {
    DIR *d = opendir(f);
    CHECK(d != 0);
    if (!d) continue;
    CHECK_EQ_INT(telldir(d), 0);
    listing(d, 0);
    CHECK_EQ_INT(closedir(d), 0);
  }

  // Positions: seekdir to the current place changes nothing, to an earlier
  // one restarts the search and reads forward.
  DIR *d = opendir("scratch_dir");
  CHECK(d != 0);
  if (d) {
    char first[260], third[260];
    struct dirent *e = readdir(d);
    CHECK(e != 0);
    strcpy(first, e ? e->d_name : "");
    readdir(d);
    e = readdir(d);
    strcpy(third, e ? e->d_name : "");
    seekdir(d, telldir(d));
    CHECK_EQ_INT(telldir(d), 3);
    seekdir(d, 2);
    CHECK_EQ_INT(telldir(d), 2);
    e = readdir(d);
    CHECK(e != 0);
    if (e) CHECK_EQ_STR(e->d_name, third);
    seekdir(d, 0);
    CHECK_EQ_INT(telldir(d), 0);
    e = readdir(d);
    if (e) CHECK_EQ_STR(e->d_name, first);
    seekdir(d, 1);
    listing(d, 1);
    seekdir(d, 100);   // past the end: stops there
    CHECK(readdir(d) == 0);
    closedir(d);
  }

  // A bare drive lists that drive's current directory.
  d = opendir("Z:");
  CHECK(d != 0);
  if (d) {
    bool found = false;
    while (struct dirent *e = readdir(d))
      if (strcmp(e->d_name, "scratch_dir") == 0) found = true;
    CHECK(found);
    closedir(d);
  }

  struct Bad { const char *p; int err; } bad[] = {
      {"scratch_dir/none", ENOTDIR}, {"scratch_dir/beta.h", ENOTDIR}, {"", ENOTDIR}, {0, ENOTDIR},
  };
  for (auto &b : bad) {
    errno = 0;
    CHECK(opendir(b.p) == 0);
    CHECK_EQ_INT(errno, b.err);
  }
  char longname[300];
  memset(longname, 'a', 257);
  longname[257] = 0;
  errno = 0;
  CHECK(opendir(longname) == 0);
  CHECK_EQ_INT(errno, ENAMETOOLONG);
  longname[256] = 0;   // 256 bytes: long enough to fail only as a missing name
  errno = 0;
  CHECK(opendir(longname) == 0);
  CHECK(errno != ENAMETOOLONG);

  tree::clear("scratch_dir");
  return CHECK_DONE();
}
