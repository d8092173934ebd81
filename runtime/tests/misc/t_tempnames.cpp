// Temporary names: the suffix counter, tempnam's choice of directory and
// prefix, tmpnam under /tmp of the current drive and its failure.
#include <check.h>
#include <errno.h>
#include <misc/testenv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/misc.h>
#include <zeb/win32.h>

static char pid4[5];

static void suffixes() {
  sprintf(pid4, "%04X", (unsigned)(GetCurrentProcessId() & 0xFFFF));
  char b[9], want[9];
  m_tmpsuffix(b);
  sprintf(want, "%s.aaa", pid4);
  CHECK_EQ_STR(b, want);
  m_tmpsuffix(b);
  sprintf(want, "%s.aab", pid4);
  CHECK_EQ_STR(b, want);
  for (int i = 2; i < 26; ++i) m_tmpsuffix(b);
  CHECK_EQ_STR(b + 5, "aaz");
  m_tmpsuffix(b);
  CHECK_EQ_STR(b + 5, "aba");
  for (int i = 27; i < 26 * 26 * 26; ++i) m_tmpsuffix(b);
  CHECK_EQ_STR(b + 5, "zzz");
  m_tmpsuffix(b);                 // after zzz it starts again
  CHECK_EQ_STR(b + 5, "aaa");
  CHECK_EQ_INT(strlen(b), 8);
}

// The suffix n places after the one m_tmpsuffix wrote into b.
static void later(char *out, const char *b, int n) {
  int v = (b[5] - 'a') * 676 + (b[6] - 'a') * 26 + (b[7] - 'a') + n;
  v %= 26 * 26 * 26;
  sprintf(out, "%s.%c%c%c", pid4, 'a' + v / 676, 'a' + v / 26 % 26, 'a' + v % 26);
}

static bool startswith(const char *s, const char *p) { return s && strncmp(s, p, strlen(p)) == 0; }

static void tempnames(const char *root) {
  CreateDirectoryA("misc_tn", 0);
  CreateDirectoryA("misc_tn\\sub", 0);

  // Names in a row take the next suffixes: sortPPPP.xyz, then the letters after.
  char pfx[] = "sort";
  char now[9], next[9], want[64];
  m_tmpsuffix(now);
  later(next, now, 1);
  char *a = tempnam("misc_tn", pfx);
  sprintf(want, "misc_tn/sort%s", next);
  CHECK_EQ_STR(a, want);
  later(next, now, 2);
  char *b = tempnam("misc_tn", pfx);
  sprintf(want, "misc_tn/sort%s", next);
  CHECK_EQ_STR(b, want);
  free(a);
  free(b);

  // Names that exist are passed over; a trailing separator is not doubled.
  m_tmpsuffix(now);
  for (int i = 1; i <= 2; ++i) {
    later(next, now, i);
    sprintf(want, "misc_tn\\ab%s", next);
    CHECK_EQ_INT(testenv::writefile(want, ""), 0);
  }
  later(next, now, 3);
  sprintf(want, "misc_tn/ab%s", next);
  char ab[] = "ab";
  char *c = tempnam("misc_tn\\", ab);
  CHECK_EQ_STR(c, want);
  free(c);

  // The prefix is cut in the caller's string.
  char longp[] = "longprefix";
  c = tempnam("misc_tn\\sub", longp);
  CHECK_EQ_STR(longp, "long");
  CHECK(startswith(c, "misc_tn/sub/long"));
  CHECK(c && strlen(c) == strlen("misc_tn/sub/long") + 8);
  free(c);
  // No prefix: just the suffix.
  c = tempnam("misc_tn", 0);
  CHECK(c && strlen(c) == strlen("misc_tn/") + 8 && startswith(c, "misc_tn/"));
  free(c);

  // An unusable directory passes on to TMPDIR, then ROOTDIR's /tmp, then ".".
  char tmpdir[MAX_PATH];
  strcpy(tmpdir, testenv::here("misc_tn_env"));
  CreateDirectoryA(tmpdir, 0);
  testenv::set("TMPDIR", tmpdir);
  char fwd[MAX_PATH];
  strcpy(fwd, tmpdir);
  for (char *p = fwd; *p; ++p)
    if (*p == '\\') *p = '/';
  strcat(fwd, "/");
  char x[] = "x";
  c = tempnam("misc_tn_missing", x);
  CHECK(startswith(c, fwd));
  free(c);
  testenv::writefile("misc_tn_file", "not a directory");
  c = tempnam("misc_tn_file", x);
  CHECK(startswith(c, fwd));
  free(c);

  // TMPDIR unusable and no /tmp under ROOTDIR: the current directory.
  // (Wine keeps no read-only attribute on directories, so the unusable
  // TMPDIR here is a plain file and a missing name.)
  char file[MAX_PATH];
  strcpy(file, testenv::here("misc_tn_file"));
  testenv::set("TMPDIR", file);
  c = tempnam(0, x);
  CHECK(startswith(c, "./x"));
  free(c);
  testenv::set("TMPDIR", "misc_tn_nowhere");
  c = tempnam(0, x);
  CHECK(startswith(c, "./x"));
  free(c);
  // With ROOTDIR/tmp made, that is where names go.
  char rtmp[MAX_PATH];
  strcpy(rtmp, root);
  strcat(rtmp, "\\tmp");
  CHECK(CreateDirectoryA(rtmp, 0));
  for (char *p = rtmp; *p; ++p)
    if (*p == '\\') *p = '/';
  strcat(rtmp, "/x");
  c = tempnam(0, x);
  CHECK(startswith(c, rtmp));
  free(c);
  strcpy(rtmp, root);
  strcat(rtmp, "\\tmp");
  RemoveDirectoryA(rtmp);
}

static void tmpnames() {
  // /tmp of the current drive (Z: is the Linux root), not under ROOTDIR.
  char mine[20];
  char *t = tmpnam(mine);
  CHECK(t == mine);
  CHECK(startswith(mine, "/tmp/"));
  CHECK_EQ_INT(strlen(mine), 13);
  CHECK(strncmp(mine + 5, pid4, 4) == 0 && mine[9] == '.');
  char *s = tmpnam(0);
  CHECK(s != 0 && s != mine && startswith(s, "/tmp/") && strcmp(s, mine) != 0);
  CHECK(tmpnam(0) == s);           // the same static buffer each time
}

int main() {
  char root[MAX_PATH];
  strcpy(root, testenv::here("misc_tn_root"));
  CreateDirectoryA(root, 0);
  char rtmp[MAX_PATH];
  strcpy(rtmp, root);
  strcat(rtmp, "\\tmp");
  RemoveDirectoryA(rtmp);
  testenv::set("ROOTDIR", root);
  testenv::set("TMPDIR", 0);
  suffixes();
  tempnames(root);
  tmpnames();
  return CHECK_DONE();
}
