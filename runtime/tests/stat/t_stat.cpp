// File status over a fixture tree: modes from attributes, times through the
// DOS date and time, roots, fstat, chmod, umask, utime and the mode string.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zeb/stat.h>
#include "check.h"
#include "path/tree.h"
#include "stat/stat_int.h"

// 2001-02-03 12:00:00 UTC in seconds since 1970.
static const long NOON = 981201600L;

// Gives the whole st_mode, or -1 when stat fails. The callers clear S_IARCHIVE from the result,
// and a failure still cannot match, since -1 keeps its other bits set.
static int modeof(const char *p) {
  struct stat st;
  if (stat(p, &st) < 0) return -1;
  return st.st_mode;
}

static void modes() {
  // Read-only takes the write bits away, 0777 to 0555; hidden, system and archive each add a bit
  // of their own. In the text that bit's letter stands in an execute position: h for the owner, s
  // for the group, a for others.
  struct Row { const char *name; bool dir; DWORD attrs; int mode; const char *text; } rows[] = {
      {"scratch_stat/plain", false, FILE_ATTRIBUTE_NORMAL, S_IFREG | 0777, "-rwxrwxrwx"},
      {"scratch_stat/ro", false, FILE_ATTRIBUTE_READONLY, S_IFREG | 0555, "-r-xr-xr-x"},
      {"scratch_stat/arch", false, FILE_ATTRIBUTE_ARCHIVE, S_IFREG | 0777 | S_IARCHIVE, "-rwxrwxrwa"},
      {"scratch_stat/hid", false, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, S_IFREG | 0555 | S_IHIDDEN,
       "-r-hr-xr-x"},
      {"scratch_stat/sys", false, FILE_ATTRIBUTE_SYSTEM, S_IFREG | 0777 | S_ISYSTEM, "-rwxrwsrwx"},
      {"scratch_stat/dir", true, FILE_ATTRIBUTE_DIRECTORY, S_IFDIR | 0777, "drwxrwxrwx"},
      {"scratch_stat/hdir", true, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, S_IFDIR | 0777 | S_IHIDDEN,
       "drwhrwxrwx"},
  };
  for (auto &r : rows) {
    if (r.dir) {
      CHECK(tree::dir(r.name));
      CHECK(SetFileAttributesA(r.name, r.attrs));
    } else {
      CHECK(tree::file(r.name, "12345", r.attrs));
    }
    // Some file systems mark every file for archiving: that bit is left
    // out of the comparison unless the row sets it.
    DWORD keep = (r.attrs & FILE_ATTRIBUTE_ARCHIVE) ? 0x27 : 0x07;
    // 0x07 covers read-only, hidden and system, and 0x27 adds archive. NORMAL and DIRECTORY lie
    // outside both masks, so the plain row compares 0 with 0.
    if ((tree::attrs(r.name) & keep) != (r.attrs & keep)) {
      check::out("note: this file system does not keep every attribute; row skipped: ");
      check::out(r.name);
      check::out("\n");
      continue;
    }
    struct stat st;
    CHECK_EQ_INT(stat(r.name, &st), 0);
    int mode = (keep & FILE_ATTRIBUTE_ARCHIVE) ? st.st_mode : st.st_mode & ~S_IARCHIVE;
    CHECK_EQ_INT(mode, r.mode);
    CHECK_EQ_STR(m_modestr(mode), r.text);
    CHECK_EQ_INT(st.st_ino, 3);   // found by search
    // Drives count from A: as 1, so C: is 3 and Z: is 26. The names are relative, so the test has
    // to run with its current directory on Z:.
    CHECK_EQ_INT(st.st_dev, 26);  // Z:
    CHECK(st.st_nlink >= 1);
    if (!r.dir) CHECK_EQ_INT(st.st_size, 5);
  }

  // chmod turns the same bits back into attributes; other bits are ignored.
  CHECK_EQ_INT(chmod("scratch_stat/plain", 0444), 0);
  // 0444 has no write bit, so the file becomes read-only, and stat then shows 0555 because the
  // execute bits are reported regardless.
  CHECK_EQ_INT(modeof("scratch_stat/plain") & ~S_IARCHIVE, S_IFREG | 0555);
  CHECK_EQ_INT(chmod("scratch_stat/plain", S_IFDIR | 0200 | S_IHIDDEN), 0);
  // 0200 clears read-only and S_IHIDDEN sets hidden, while S_IFDIR has no effect. The mask 0x17
  // takes in the directory attribute to show that.
  CHECK_EQ_INT(tree::attrs("scratch_stat/plain") & 0x17, FILE_ATTRIBUTE_HIDDEN);
  CHECK_EQ_INT(chmod("scratch_stat/plain", 0644 | S_ISYSTEM), 0);
  // The hidden attribute from the call before is gone: chmod replaces the set of attributes and
  // does not add to it.
  CHECK_EQ_INT(modeof("scratch_stat/plain") & ~S_IARCHIVE, S_IFREG | 0777 | S_ISYSTEM);
  errno = 0;
  CHECK_EQ_INT(chmod("scratch_stat/none", 0644), -1);
  CHECK_EQ_INT(errno, ENOENT);

  // umask returns the previous mask, so this expects 0 to be in force at the start. The next call
  // shows that 01022 was stored as 022 and puts 0 back.
  CHECK_EQ_INT(umask(01022), 0);
  CHECK_EQ_INT(umask(0), 022);   // only the permission bits are kept
}

static void errors_and_roots() {
  struct stat st;
  // The file plain left by modes() matches both patterns, so ENOENT shows that stat does not
  // expand wildcards. A missing last part gives ENOENT, a missing directory before it ENOTDIR.
  struct Bad { const char *p; int err; } bad[] = {
      {0, EINVAL},
      {"", ENOENT},
      {"scratch_stat/*", ENOENT},
      {"scratch_stat/p?ain", ENOENT},
      {"scratch_stat/none", ENOENT},
      {"scratch_stat/none/x", ENOTDIR},
  };
  for (auto &b : bad) {
    errno = 0;
    CHECK_EQ_INT(stat(b.p, &st), -1);
    CHECK_EQ_INT(errno, b.err);
  }

  const char *roots[] = {"C:/", "c:\\", "Z:/", "/"};
  for (const char *r : roots) {
    // The fill keeps a field that stat leaves unwritten from passing on the values of the previous
    // root.
    memset(&st, 0x55, sizeof st);
    CHECK_EQ_INT(stat(r, &st), 0);
    CHECK(S_ISDIR(st.st_mode));
    CHECK_EQ_INT(st.st_ino, 2);
  }
  CHECK_EQ_INT(stat("C:/", &st), 0);
  CHECK_EQ_INT(st.st_dev, 3);
  CHECK_EQ_INT(stat(".", &st), 0);
  CHECK(S_ISDIR(st.st_mode));
  CHECK_EQ_INT(st.st_dev, 26);
}

static void times() {
  // Written at 12:00:01 UTC: shows 12:00:00 (two-second grain, no zone shift).
  CHECK(tree::file("scratch_stat/t1", "x"));
  CHECK(tree::settime("scratch_stat/t1", 2001, 2, 3, 12, 0, 1));
  struct stat st;
  CHECK_EQ_INT(stat("scratch_stat/t1", &st), 0);
  CHECK_EQ_INT(st.st_mtime, NOON);
  CHECK_EQ_INT(st.st_atime, NOON);
  CHECK_EQ_INT(st.st_ctime % 2, 0);
  CHECK(tree::settime("scratch_stat/t1", 2001, 2, 3, 12, 0, 3));
  CHECK_EQ_INT(stat("scratch_stat/t1", &st), 0);
  CHECK_EQ_INT(st.st_mtime, NOON + 2);

  // utime on a read-only file: succeeds and leaves it read-only.
  CHECK(tree::file("scratch_stat/t2", "x", FILE_ATTRIBUTE_READONLY));
  // The access time comes first, then the modification time. The odd 3601 comes back as 3600,
  // while the even 100 is kept.
  struct utimbuf ut = {NOON + 100, NOON + 3601};
  CHECK_EQ_INT(utime("scratch_stat/t2", &ut), 0);
  CHECK(tree::attrs("scratch_stat/t2") & FILE_ATTRIBUTE_READONLY);
  CHECK_EQ_INT(stat("scratch_stat/t2", &st), 0);
  CHECK_EQ_INT(st.st_mtime, NOON + 3600);
  CHECK_EQ_INT(st.st_atime, NOON + 100);
  CHECK_EQ_INT(st.st_mode & ~S_IARCHIVE, S_IFREG | 0555);

  // NULL times: now, for both.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100 ns units from 1601; the constant subtracted is 1970 on that scale, and the
  // division gives seconds. The high half must be widened before the shift by 32.
  long t = (long)((((unsigned long long)now.dwHighDateTime << 32 | now.dwLowDateTime) - 116444736000000000ULL) /
                  10000000ULL);
  CHECK_EQ_INT(utime("scratch_stat/t2", 0), 0);
  CHECK_EQ_INT(stat("scratch_stat/t2", &st), 0);
  // The clock was read before utime ran and the stored time is rounded to two seconds, so the
  // result can fall on either side of t.
  CHECK(st.st_mtime >= t - 4 && st.st_mtime <= t + 4);
  CHECK_EQ_INT(st.st_mtime % 2, 0);
  errno = 0;
  CHECK_EQ_INT(utime("scratch_stat/none", &ut), -1);
  CHECK_EQ_INT(errno, ENOENT);
}

static void fstats() {
  CHECK(tree::file("scratch_stat/f", "abcdefg"));
  CHECK(tree::settime("scratch_stat/f", 2001, 2, 3, 12, 0, 0));
  int fd = open("scratch_stat/f", O_RDONLY);
  CHECK(fd >= 0);
  struct stat st;
  // With the record filled beforehand, the zeros expected in st_dev and st_rdev must have been
  // written by fstat. By name the same file would report its drive in st_dev.
  memset(&st, 0x55, sizeof st);
  CHECK_EQ_INT(fstat(fd, &st), 0);
  CHECK_EQ_INT(st.st_dev, 0);
  CHECK_EQ_INT(st.st_size, 7);
  CHECK_EQ_INT(st.st_mode & ~S_IARCHIVE, S_IFREG | 0777);
  CHECK_EQ_INT(st.st_mtime, NOON);
  CHECK_EQ_INT(st.st_rdev, 0);
  close(fd);
  errno = 0;
  CHECK_EQ_INT(fstat(fd, &st), -1);
  CHECK_EQ_INT(errno, EBADF);
  errno = 0;
  CHECK_EQ_INT(fstat(-1, &st), -1);
  CHECK_EQ_INT(errno, EBADF);

  errno = 0;
  CHECK_EQ_INT(m_fillstat(0, "x", 0, &st), -1);
  CHECK_EQ_INT(errno, EINVAL);
}

// stat asks a file for what a search of its directory would report: the
// record it gives is the one the search's data makes, for files, directories,
// names in another case and names the file's own query cannot answer (a
// device under Wine's drive Z:).
static void search_agrees() {
  CHECK(tree::file("scratch_stat/sa", "abc"));
  CHECK(tree::settime("scratch_stat/sa", 2001, 2, 3, 12, 0, 0));
  CHECK(SetFileAttributesA("scratch_stat/sa", FILE_ATTRIBUTE_READONLY));
  CHECK(tree::dir("scratch_stat/sd"));
  const char *names[] = {"scratch_stat/sa", "scratch_stat/SA", "scratch_stat/sd", "scratch_stat/./sa",
                         "scratch_stat/sd/../sa", "Z:/dev/null"};
  for (const char *n : names) {
    // The search and m_fillstat both get the absolute path, while stat below gets the name as
    // listed, with its dots and other case.
    char full[MAX_PATH];
    CHECK(GetFullPathNameA(n, sizeof full, full, 0) > 0);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(full, &fd);
    if (h == INVALID_HANDLE_VALUE) {
      CHECK(strncmp(n, "Z:", 2) == 0);   // no Z: drive of Wine's here
      continue;
    }
    FindClose(h);
    BY_HANDLE_FILE_INFORMATION info;
    // m_findinfo turns the search data into the record m_fillstat takes, so want is built without
    // calling stat.
    m_findinfo(&fd, &info);
    struct stat want, got;
    CHECK_EQ_INT(m_fillstat(&info, full, 0, &want), 0);
    CHECK_EQ_INT(stat(n, &got), 0);
    CHECK_EQ_INT(got.st_mode, want.st_mode);
    CHECK_EQ_INT(got.st_ino, 3);
    CHECK_EQ_INT(got.st_nlink, 1);
    CHECK_EQ_INT(got.st_size, want.st_size);
    CHECK_EQ_INT(got.st_mtime, want.st_mtime);
    CHECK_EQ_INT(got.st_uid, want.st_uid);
    CHECK_EQ_INT(got.st_gid, want.st_gid);
  }
  // chmod to the attributes a file has leaves them; to others, changes them.
  CHECK_EQ_INT(chmod("scratch_stat/sa", 0444 | S_IARCHIVE), 0);
  // The attributes are read back, not assumed, because the file system may decide the archive bit
  // itself. The next chmod then asks for exactly what is there.
  DWORD a = tree::attrs("scratch_stat/sa");
  CHECK_EQ_INT(chmod("scratch_stat/sa", (a & FILE_ATTRIBUTE_ARCHIVE ? S_IARCHIVE : 0) | 0444), 0);
  CHECK_EQ_INT(tree::attrs("scratch_stat/sa"), a);
  CHECK_EQ_INT(chmod("scratch_stat/sa", 0644), 0);
  CHECK_EQ_INT(tree::attrs("scratch_stat/sa") & 0x07, 0);
}

static void owners() {
  // With the security information off, owner and group are 0.
  if (!getenv("VX_NTSECURITYINFO_OFF")) return;
  struct stat st;
  // Relies on the file that modes() created.
  CHECK_EQ_INT(stat("scratch_stat/plain", &st), 0);
  CHECK_EQ_INT(st.st_uid, 0);
  CHECK_EQ_INT(st.st_gid, 0);
}

static void modestrings() {
  // The letters h, s and a appear even where the execute bit is off, as in the last row. A type
  // that is not known, such as 0x7000 or 0, shows as x.
  struct Row { int mode; const char *text; } rows[] = {
      {S_IFREG | 0644, "-rw-r--r--"},      {S_IFDIR | 0755, "drwxr-xr-x"}, {S_IFBLK | 0600, "brw-------"},
      {S_IFCHR | 0666, "crw-rw-rw-"},      {S_IFIFO | 0777, "prwxrwxrwx"}, {0x7000 | 0777, "xrwxrwxrwx"},
      {0 | 0400, "xr--------"},            {S_IFREG | 0555 | S_IHIDDEN | S_ISYSTEM | S_IARCHIVE, "-r-hr-sr-a"},
      {S_IFREG | S_IHIDDEN, "---h------"},
  };
  for (auto &r : rows) CHECK_EQ_STR(m_modestr(r.mode), r.text);
}

// Year from 1980 in the bits from 9 up, month in 5 to 8, day in 0 to 4: 2001-02-03 gives 21, 2 and
// 3, or 0x2A43. Years before 1980 do not fit.
static unsigned short dosdate(int y, int m, int d) { return (unsigned short)(((y - 1980) << 9) | (m << 5) | d); }
// Seconds are stored halved, so 58 becomes 29 and 23:59:58 gives 0xBF7D.
static unsigned short dostime(int h, int mi, int s) { return (unsigned short)((h << 11) | (mi << 5) | (s / 2)); }

static void dostimes() {
  // The rows sit on edges: the first DOS day, both sides of the end of February 1980, and leap
  // days. The last is one below the largest 32-bit long, so adding 1 further down still fits.
  // Every t must be even to survive the round trip.
  struct Row { int y, mo, d, h, mi, s; long t; } rows[] = {
      {1980, 1, 1, 0, 0, 0, 315532800L},   {1980, 2, 29, 23, 59, 58, 320716798L},
      {1980, 3, 1, 0, 0, 0, 320716800L},   {1999, 12, 31, 23, 59, 58, 946684798L},
      {2000, 2, 29, 12, 0, 0, 951825600L}, {2001, 2, 3, 12, 0, 0, NOON},
      {2024, 12, 31, 6, 30, 10, 1735626610L}, {2038, 1, 19, 3, 14, 6, 2147483646L},
  };
  for (auto &r : rows) {
    unsigned short d = dosdate(r.y, r.mo, r.d), tm = dostime(r.h, r.mi, r.s);
    CHECK_EQ_INT(m_dos2time(d, tm), r.t);
    // Starting from 1, an output left unwritten cannot match, as no row encodes to 1.
    unsigned short d2 = 1, t2 = 1;
    m_time2dos(r.t, &d2, &t2);
    CHECK_EQ_INT(d2, d);
    CHECK_EQ_INT(t2, tm);
    m_time2dos(r.t + 1, &d2, &t2);   // odd seconds go down to the grain
    CHECK_EQ_INT(t2, tm);
    FILETIME ft;
    m_time2ft(r.t, &ft);
    CHECK_EQ_INT(m_ft2time(&ft), r.t);
  }
  // A zero date has month 0 and day 0 and counts as one day before 1980-01-01: 315532800 - 86400.
  // The way back must give zeros again.
  CHECK_EQ_INT(m_dos2time(0, 0), 315446400L);
  unsigned short d = 1, t = 1;
  m_time2dos(315446400L, &d, &t);
  CHECK_EQ_INT(d, 0);
  CHECK_EQ_INT(t, 0);
}

int main() {
  // The tree has to exist before the groups run, and modes() goes first because later groups use
  // its files. The last two groups only convert values and need no files.
  CHECK(tree::fresh("scratch_stat"));
  modes();
  errors_and_roots();
  times();
  fstats();
  search_agrees();
  owners();
  modestrings();
  dostimes();
  tree::clear("scratch_stat");
  return CHECK_DONE();
}
