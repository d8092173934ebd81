// catopen, catgets and catclose over catalogs written by tools/mkcat.py
// (see CMakeLists.txt): sets, paged tables, long texts, damaged files.
#include <errno.h>
#include <fcntl.h>
#include <nl_types.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/msg.h>
#include <zeb/win32.h>
#include "check.h"

static void test_lookup() {
  m_catd cd = catopen("msg/fixture.cat", 0);
  CHECK(cd != M_CATFAIL);
  if (cd == M_CATFAIL) return;
  CHECK(cd->fd >= 10);
  // Not inherited by children.
  DWORD flags = 0;
  CHECK(cd->fd < m_fdcount && GetHandleInformation(m_fdtab[cd->fd], &flags));
  CHECK_EQ_INT(flags & HANDLE_FLAG_INHERIT, 0);
  CHECK_EQ_INT(cd->nsets, 4);
  CHECK_EQ_INT(cd->trailer, 0);

  struct { int set, msg; const char *want; } cases[] = {
      {1, 1, "one"},
      {1, 2, "two %s"},
      {1, 641, "Unbekannter Fehler"},
      {1, 10, "tab\there, octal AB, backslash \\"},
      {1, 11, ""},
      {1, 3, "default"},      // no such message
      {1, 0, "default"},
      {1, -5, "default"},
      {2, 1, "set two one"},
      {2, 641, "set two 641"},
      {2, 2, "default"},
      {7, 5, "seven five"},
      {4, 1, "default"},      // no such set
      {0, 1, "default"},
      {8, 5, "default"},
      {1, 696, "Ergebnis zu gross"},
      // Set 3: three pages of 1024, 1024 and 552 entries.
      {3, 3, "m3"},
      {3, 3072, "m3072"},     // last of page 0
      {3, 3075, "m3075"},     // first of page 1
      {3, 7800, "m7800"},     // the last entry
      {3, 4001, "default"},
      {3, 7801, "default"},
      {3, 1, "default"},
      {3, 6144, "m6144"},
      {3, 6147, "m6147"},
      {1, 1, "one"},          // back to set 1 after set 3
      {3, 30, "m30"},
  };
  for (auto &c : cases) {
    errno = 4321;
    CHECK_EQ_STR(catgets(cd, c.set, c.msg, "default"), c.want);
    CHECK_EQ_INT(errno, 4321);
  }
  // Every message of the paged set, in both directions.
  int bad = 0;
  for (int n = 3; n <= 7800; n += 3) {
    char want[16];
    snprintf(want, sizeof want, "m%d", n);
    if (strcmp(catgets(cd, 3, n, "?"), want) != 0) ++bad;
    if (strcmp(catgets(cd, 3, n + 1, "?"), "?") != 0) ++bad;
  }
  CHECK_EQ_INT(bad, 0);

  // A text longer than the buffer is cut at 2048 bytes.
  const char *l = catgets(cd, 1, 7000, "default");
  CHECK_EQ_INT(strlen(l), 2048);
  CHECK(l[0] == 'x' && l[2047] == 'x');

  CHECK_EQ_INT(catclose(cd), 0);
  // A closed catalog answers with the defaults.
  CHECK_EQ_STR(catgets(cd, 1, 1, "gone"), "gone");
  CHECK_EQ_STR(catgets(cd, 2, 1, "gone"), "gone");
}

static void test_failures() {
  const char *bad[] = {"msg/nomagic.cat", "msg/nonul.cat", "msg/short.cat", "msg/xpast.cat",
                       "msg/xinside.cat", "msg/toomany.cat", "msg/missing.cat", "msg"};
  for (const char *p : bad) {
    m_catd cd = catopen(p, 0);
    CHECK(cd == M_CATFAIL);
    if (cd != M_CATFAIL) check::out(p), check::out(" was accepted\n");
  }
  CHECK_EQ_STR(catgets(0, 1, 1, "d"), "d");
  CHECK_EQ_STR(catgets(M_CATFAIL, 1, 1, "d"), "d");
  CHECK_EQ_INT(catclose(0), -1);
  CHECK_EQ_INT(catclose(M_CATFAIL), -1);

  // No descriptor is left open by the refusals: the next open gets the
  // lowest free one again.
  int a = open("msg/fixture.cat", O_RDONLY);
  catopen("msg/nomagic.cat", 0);
  int b = open("msg/fixture.cat", O_RDONLY);
  CHECK_EQ_INT(b, a + 1);
  close(a);
  close(b);

  // Catalogs that open, with their set counts (-1: not checked) and lookups.
  // Negative table or text offsets find nothing.
  static const struct {
    const char *path;
    int nsets;
    struct { int set, msg; const char *want; } look[4];
  } opened[] = {
      {"msg/empty.cat", 0, {{1, 1, "d"}}},
      {"msg/badtext.cat", -1, {{1, 2, "ok"}, {1, 1, "d"}}},
      {"msg/negtable.cat", -1, {{1, 0, "d"}}},
      {"msg/negtext.cat", -1, {{1, 1, "d"}}},
      {"msg/maxsets.cat", 255, {{1, 1, "s1"}, {128, 128, "s128"}, {255, 255, "s255"}, {255, 1, "d"}}},
  };
  for (auto &c : opened) {
    m_catd cd = catopen(c.path, 0);
    CHECK(cd != M_CATFAIL);
    if (cd == M_CATFAIL) continue;
    if (c.nsets >= 0) CHECK_EQ_INT(cd->nsets, c.nsets);
    for (auto &l : c.look)
      if (l.want) CHECK_EQ_STR(catgets(cd, l.set, l.msg, "d"), l.want);
    catclose(cd);
  }
}

// Two catalogs open at once: each lookup answers from its own file.
static void test_two() {
  m_catd a = catopen("msg/fixture.cat", 0);
  m_catd b = catopen("msg/nls/fr_FR/zeb.cat", 0);
  CHECK(a != M_CATFAIL && b != M_CATFAIL);
  if (a == M_CATFAIL || b == M_CATFAIL) return;
  CHECK(a->fd != b->fd);
  CHECK_EQ_STR(catgets(a, 1, 641, "d"), "Unbekannter Fehler");
  CHECK_EQ_STR(catgets(b, 1, 641, "d"), "erreur inconnue");
  CHECK_EQ_STR(catgets(a, 1, 641, "d"), "Unbekannter Fehler");
  CHECK_EQ_STR(catgets(b, 1, 1, "d"), "d");
  catclose(a);
  catclose(b);
}

int main() {
  test_lookup();
  test_failures();
  test_two();
  return CHECK_DONE();
}
