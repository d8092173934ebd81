// Paths and name-level file operations over a fixture tree in a scratch
// directory: access, unlink, rename, mkdir, m_mkparents, getcwd, chdir and the
// drive and name helpers.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/path.h>
#include "check.h"
#include "path/tree.h"

static const char *S = "scratch_path";

static void helpers() {
  struct Join { const char *dir, *name, *want; } joins[] = {
      {"a", "b", "a/b"},     {"a/", "b", "a/b"}, {"a\\", "b", "a\\b"}, {"C:", "b", "C:b"},
      {"", "b", "b"},        {"a", "", "a"},     {"", "", ""},         {"/", "etc", "/etc"},
  };
  for (auto &j : joins) {
    char *r = m_pathjoin(j.dir, j.name);
    CHECK_EQ_STR(r, j.want);
    free(r);
  }
  char longname[300];
  memset(longname, 'x', 259);
  longname[259] = 0;
  char *r = m_pathjoin(longname, "");   // 259 characters and the NUL: fits
  CHECK(r != 0);
  free(r);
  errno = 0;
  CHECK(m_pathjoin(longname, "y") == 0);   // 261 bytes with the NUL
  CHECK_EQ_INT(errno, ENAMETOOLONG);
  errno = 0;
  CHECK(m_pathjoin(0, "y") == 0);
  CHECK_EQ_INT(errno, ENAMETOOLONG);

  struct Kind { const char *p; int want; } kinds[] = {
      {"/etc", -1}, {"\\etc", -1}, {"C:/x", 1}, {"c:x", 1}, {"x", 0}, {"", 0}, {"1:x", 0}, {"./x", 0},
  };
  for (auto &k : kinds) CHECK_EQ_INT(m_pathkind(k.p), k.want);

  struct Base { const char *p, *want; } bases[] = {
      {"a/b/c", "c"}, {"a\\b", "b"}, {"C:x", "x"}, {"C:/x", "x"}, {"C:", ""},
      {"dir/", ""},   {"plain", "plain"}, {"/", ""}, {"a/b\\c/d", "d"},
  };
  for (auto &b : bases) {
    char buf[32];
    strcpy(buf, b.p);
    CHECK_EQ_STR(m_basename(buf), b.want);
  }

  char s[] = "AbC-Z\x80Q";
  CHECK_EQ_STR(m_strlwr(s), "abc-z\x87q");   // code page 437 letters too
  CHECK(m_strlwr(0) == 0);
  char f[] = "Z:\\One\\Two";
  CHECK_EQ_STR(m_fixname(f, f), "Z:/One/Two");   // this volume keeps case

  CHECK_EQ_INT(m_fsflags("Z:/"), 0);
  CHECK_EQ_INT(m_sysdrive(), 3);   // the system directory is on C:
  CHECK_EQ_INT(mknod("x", 0, 0), 20);
  CHECK_EQ_INT(mkfifo("x", 0), -6);
}

static void access_unlink() {
  char p[64];
  strcpy(p, "scratch_path/plain");
  CHECK(tree::file(p, "x"));
  CHECK_EQ_INT(access(p, F_OK), 0);
  CHECK_EQ_INT(access(p, R_OK | W_OK | X_OK), 0);
  errno = 0;
  CHECK_EQ_INT(access(p, 8), -1);
  CHECK_EQ_INT(errno, EINVAL);
  errno = 0;
  CHECK_EQ_INT(access("scratch_path/none", F_OK), -1);
  CHECK_EQ_INT(errno, ENOENT);

  CHECK(tree::file("scratch_path/ro", "x", FILE_ATTRIBUTE_READONLY));
  CHECK_EQ_INT(access("scratch_path/ro", R_OK), 0);
  errno = 0;
  CHECK_EQ_INT(access("scratch_path/ro", W_OK), -1);
  CHECK_EQ_INT(errno, EACCES);
  CHECK(tree::file("scratch_path/sys", "x", FILE_ATTRIBUTE_SYSTEM));
  if (tree::attrs("scratch_path/sys") & FILE_ATTRIBUTE_SYSTEM) {
    errno = 0;
    CHECK_EQ_INT(access("scratch_path/sys", X_OK), -1);
    CHECK_EQ_INT(errno, EACCES);
    CHECK_EQ_INT(access("scratch_path/sys", W_OK), 0);
  }

  // Read-only and hidden files are deleted like any other.
  CHECK_EQ_INT(unlink("scratch_path/ro"), 0);
  CHECK(!tree::exists("scratch_path/ro"));
  CHECK(tree::file("scratch_path/hid", "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  CHECK_EQ_INT(unlink("scratch_path/hid"), 0);
  CHECK(!tree::exists("scratch_path/hid"));
  errno = 0;
  CHECK_EQ_INT(unlink("scratch_path/none"), -1);
  CHECK_EQ_INT(errno, ENOENT);

  // A delete that fails leaves the file and its attributes as they were.
  CHECK(tree::file("scratch_path/busy", "keep", FILE_ATTRIBUTE_READONLY));
  HANDLE h = CreateFileA("scratch_path/busy", GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
  CHECK(h != INVALID_HANDLE_VALUE);
  CHECK_EQ_INT(unlink("scratch_path/busy"), -1);
  CloseHandle(h);
  CHECK(tree::exists("scratch_path/busy"));
  CHECK(tree::attrs("scratch_path/busy") & FILE_ATTRIBUTE_READONLY);
}

static void renames() {
  char buf[64];
  CHECK(tree::file("scratch_path/r1", "one"));
  CHECK_EQ_INT(rename("scratch_path/r1", "scratch_path/r2"), 0);
  CHECK(!tree::exists("scratch_path/r1"));
  CHECK(tree::text("scratch_path/r2", buf, sizeof buf));
  CHECK_EQ_STR(buf, "one");

  // Onto an existing file: replaced, read-only or not.
  CHECK(tree::file("scratch_path/r3", "three"));
  CHECK_EQ_INT(rename("scratch_path/r2", "scratch_path/r3"), 0);
  CHECK(!tree::exists("scratch_path/r2"));
  CHECK(tree::text("scratch_path/r3", buf, sizeof buf));
  CHECK_EQ_STR(buf, "one");
  CHECK(tree::file("scratch_path/r4", "four", FILE_ATTRIBUTE_READONLY));
  CHECK_EQ_INT(rename("scratch_path/r3", "scratch_path/r4"), 0);
  CHECK(tree::text("scratch_path/r4", buf, sizeof buf));
  CHECK_EQ_STR(buf, "one");

  // A replacing rename that fails leaves both files as they were: the
  // source is held open without delete sharing, so it cannot move.
  CHECK(tree::file("scratch_path/src", "source"));
  CHECK(tree::file("scratch_path/dst", "target", FILE_ATTRIBUTE_READONLY));
  HANDLE h = CreateFileA("scratch_path/src", GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
  CHECK(h != INVALID_HANDLE_VALUE);
  errno = 0;
  CHECK_EQ_INT(rename("scratch_path/src", "scratch_path/dst"), -1);
  CHECK(errno != 0);
  CloseHandle(h);
  CHECK(tree::text("scratch_path/src", buf, sizeof buf));
  CHECK_EQ_STR(buf, "source");
  CHECK(tree::text("scratch_path/dst", buf, sizeof buf));
  CHECK_EQ_STR(buf, "target");
  CHECK(tree::attrs("scratch_path/dst") & FILE_ATTRIBUTE_READONLY);

  // A missing source touches nothing.
  errno = 0;
  CHECK_EQ_INT(rename("scratch_path/none", "scratch_path/dst"), -1);
  CHECK_EQ_INT(errno, ENOENT);
  CHECK(tree::text("scratch_path/dst", buf, sizeof buf));
  CHECK_EQ_STR(buf, "target");

  // Across drives: refused at once.
  errno = 0;
  CHECK_EQ_INT(rename("scratch_path/src", "C:/zeb_rename_target"), -1);
  CHECK_EQ_INT(errno, EXDEV);
  CHECK(tree::exists("scratch_path/src"));
  CHECK(!tree::exists("C:/zeb_rename_target"));
  errno = 0;
  CHECK_EQ_INT(rename("c:/x", "Z:/x"), -1);
  CHECK_EQ_INT(errno, EXDEV);
  CHECK_EQ_INT(rename("z:scratch_path/src", "scratch_path/src2"), 0);   // same drive, either case

  // A directory is never replaced; a directory takes the place of a file.
  CHECK(tree::dir("scratch_path/d1"));
  CHECK(tree::dir("scratch_path/d2"));
  CHECK(tree::file("scratch_path/d1/inside", "in"));
  errno = 0;
  CHECK_EQ_INT(rename("scratch_path/d1", "scratch_path/d2"), -1);
  CHECK_EQ_INT(errno, EEXIST);
  CHECK(tree::exists("scratch_path/d1/inside"));
  CHECK(tree::exists("scratch_path/d2"));
  CHECK_EQ_INT(rename("scratch_path/d1", "scratch_path/src2"), 0);
  CHECK(tree::exists("scratch_path/src2/inside"));
  CHECK(!tree::exists("scratch_path/src2.~00"));
}

static int dirmode(const char *p) {
  struct stat st;
  if (stat(p, &st) < 0) return -1;
  return st.st_mode & ~S_IARCHIVE;
}

static void mkdirs() {
  CHECK_EQ_INT(mkdir("scratch_path/m1", 0777), 0);
  CHECK_EQ_INT(dirmode("scratch_path/m1"), S_IFDIR | 0777);
  // The mode becomes attributes; the umask takes write bits away. (Some file
  // systems keep no read-only attribute on directories.)
  CHECK_EQ_INT(mkdir("scratch_path/m2", 0777 | S_IHIDDEN), 0);
  CHECK_EQ_INT(dirmode("scratch_path/m2"), S_IFDIR | 0777 | S_IHIDDEN);
  CHECK_EQ_INT(mkdir("scratch_path/m3", 0555), 0);
  CHECK_EQ_INT(umask(0222), 0);
  CHECK_EQ_INT(mkdir("scratch_path/m4", 0777), 0);
  if (tree::attrs("scratch_path/m3") & FILE_ATTRIBUTE_READONLY) {
    CHECK_EQ_INT(dirmode("scratch_path/m3"), S_IFDIR | 0555);
    CHECK_EQ_INT(dirmode("scratch_path/m4"), S_IFDIR | 0555);
  } else {
    check::out("note: no read-only attribute on directories here\n");
  }
  errno = 0;
  CHECK_EQ_INT(mkdir("scratch_path/m1", 0777), -1);
  CHECK_EQ_INT(errno, EEXIST);
  errno = 0;
  CHECK_EQ_INT(mkdir("scratch_path/no/m", 0777), -1);
  CHECK_EQ_INT(errno, ENOTDIR);

  // Parents are made writable whatever the umask says.
  CHECK_EQ_INT(umask(0777), 0222);
  char p[] = "scratch_path/a/b//c/file";
  CHECK_EQ_INT(m_mkparents(p), 0);
  CHECK_EQ_STR(p, "scratch_path/a/b//c/file");   // the cut is put back
  CHECK_EQ_INT(dirmode("scratch_path/a"), S_IFDIR | 0777);
  CHECK_EQ_INT(dirmode("scratch_path/a/b/c"), S_IFDIR | 0777);
  CHECK(!tree::exists("scratch_path/a/b/c/file"));
  CHECK_EQ_INT(m_mkparents(p), 0);   // all there already
  umask(0);
  char bare[] = "file";
  CHECK_EQ_INT(m_mkparents(bare), 0);
  char rooted[] = "/file";
  CHECK_EQ_INT(m_mkparents(rooted), 0);
  char dotted[] = "scratch_path/./x/./y";
  CHECK_EQ_INT(m_mkparents(dotted), 0);
  CHECK(tree::exists("scratch_path/x"));
  CHECK(tree::file("scratch_path/f", "x"));
  char under[] = "scratch_path/f/g/h";
  errno = 0;
  CHECK_EQ_INT(m_mkparents(under), -1);
  CHECK_EQ_INT(errno, ENOTDIR);

  CHECK(tree::file("scratch_path/m1/x", "x"));
  errno = 0;
  CHECK_EQ_INT(rmdir("scratch_path/m1"), -1);
  CHECK_EQ_INT(errno, ENOTEMPTY);
}

static bool endswith(const char *s, const char *tail) {
  size_t a = strlen(s), b = strlen(tail);
  return a >= b && strcmp(s + a - b, tail) == 0;
}

static void directories() {
  char *home = getcwd(0, 0);
  CHECK(home != 0);
  if (!home) return;
  CHECK(strchr(home, '\\') == 0);
  char homesys[300];
  CHECK(GetCurrentDirectoryA(sizeof homesys, homesys) > 0);
  CHECK(tree::dir("scratch_path/MiXed"));
  CHECK(tree::dir("scratch_path/MiXed/SubDir"));

  CHECK_EQ_INT(chdir("scratch_path/mixed/subdir"), 0);
  char *cwd = getcwd(0, 0);
  CHECK(cwd != 0);
  if (cwd) {
    CHECK(endswith(cwd, "/scratch_path/MiXed/SubDir"));   // stored case, '/' separators
    CHECK(strchr(cwd, '\\') == 0);
    CHECK_EQ_INT(cwd[0], 'Z');
    free(cwd);
  }
  char small[4];
  errno = 0;
  CHECK(getcwd(small, sizeof small) == 0);
  CHECK_EQ_INT(errno, ERANGE);
  CHECK_EQ_INT(m_curdrive(), 25);

  // The drive entry holds the new directory, in the process environment and
  // in m_drivelist (once).
  char sys[300];
  DWORD n = GetCurrentDirectoryA(sizeof sys, sys);
  CHECK(n > 0 && n < sizeof sys);
  char var[300];
  CHECK(GetEnvironmentVariableA("=Z:", var, sizeof var) > 0);
  CHECK_EQ_STR(var, sys);
  int entries = 0;
  for (char **d = m_drivelist; d && *d; ++d)
    if (strncmp(*d, "=Z:=", 4) == 0) {
      ++entries;
      CHECK_EQ_STR(*d + 4, sys);
    }
  CHECK_EQ_INT(entries, 1);

  // A child started now receives the entry among its drive entries.
  const char *build = getenv("ZEB_BUILD");   // set by the test harness
  CHECK(build != 0);
  if (build) {
    char cmd[400] = "Z:";
    strcat(cmd, build);
    strcat(cmd, "/bin/zebargs.exe -e");
    for (char *c = cmd; *c; ++c)
      if (*c == '/') *c = '\\';
    SECURITY_ATTRIBUTES sa = {sizeof sa, 0, TRUE};
    HANDLE out = CreateFileA("child.txt", GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, 0);
    CHECK(out != INVALID_HANDLE_VALUE);
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi;
    CHECK(CreateProcessA(0, cmd, 0, 0, TRUE, 0, 0, 0, &si, &pi));
    WaitForSingleObject(pi.hProcess, 20000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(out);
    static char got[8192];
    CHECK(tree::text("child.txt", got, sizeof got));
    char want[400] = "drive=<=Z:=";
    strcat(want, sys);
    strcat(want, ">");
    CHECK(strstr(got, want) != 0);
    DeleteFileA("child.txt");
  }

  // A lower-case drive letter is made upper case before the change.
  char back[300] = "z";
  strcat(back, home + 1);
  CHECK_EQ_INT(chdir(back), 0);
  CHECK(GetEnvironmentVariableA("=Z:", var, sizeof var) > 0);
  CHECK_EQ_STR(var, homesys);
  // Another drive gets an entry of its own; the entry of Z: was replaced.
  CHECK_EQ_INT(chdir("c:/windows"), 0);
  CHECK_EQ_INT(m_curdrive(), 2);
  CHECK(GetEnvironmentVariableA("=C:", var, sizeof var) > 0);
  CHECK_EQ_STR(var, "C:\\windows");
  int zs = 0, cs = 0;
  for (char **d = m_drivelist; d && *d; ++d) {
    if (strncmp(*d, "=Z:=", 4) == 0) {
      ++zs;
      CHECK_EQ_STR(*d + 4, homesys);
    }
    if (strncmp(*d, "=C:=", 4) == 0) {
      ++cs;
      CHECK_EQ_STR(*d + 4, "C:\\windows");
    }
  }
  CHECK_EQ_INT(zs, 1);
  CHECK_EQ_INT(cs, 1);
  CHECK_EQ_INT(chdir(back), 0);
  errno = 0;
  CHECK_EQ_INT(chdir("scratch_path/none"), -1);
  CHECK(errno == ENOENT || errno == ENOTDIR);
  free(home);

  char fc[] = "scratch_path/MIXED/subdir";
  m_filecase(fc);
  CHECK_EQ_STR(fc, "scratch_path/MIXED/SubDir");
  char missing[] = "scratch_path/NoSuch";
  m_filecase(missing);
  CHECK_EQ_STR(missing, "scratch_path/NoSuch");
}

// A relative name short enough to take whose full form is longer than the
// directory can be: chdir fails and the directory stays where it was.
static void longdirs() {
  char home[300];
  DWORD hl = GetCurrentDirectoryA(sizeof home, home);
  CHECK(hl > 0 && hl < sizeof home);
  char rel[300] = "scratch_path/deep";
  int made = 0;
  CHECK(CreateDirectoryA(rel, 0));
  while (strlen(rel) + 11 <= 259) {
    strcat(rel, "/dddddddddd");
    if (!CreateDirectoryA(rel, 0)) break;
    ++made;
  }
  if (hl + 1 + strlen(rel) <= 260) {
    check::out("note: working directory too short for the long-name case\n");
  } else if (made > 0) {
    errno = 0;
    CHECK_EQ_INT(chdir(rel), -1);
    CHECK(errno != 0);
    char now[300];
    CHECK(GetCurrentDirectoryA(sizeof now, now) == hl);
    CHECK_EQ_STR(now, home);
    char *cwd = getcwd(0, 0);
    CHECK(cwd != 0);
    free(cwd);
  }
  // Remove the chain from its deepest entry by the same relative names.
  for (; made >= 0; --made) {
    RemoveDirectoryA(rel);
    char *cut = strrchr(rel, '/');
    if (cut) *cut = 0;
  }
  CHECK(!tree::exists("scratch_path/deep"));
  char over[300];
  memset(over, 'x', 261);
  over[261] = 0;
  errno = 0;
  CHECK_EQ_INT(chdir(over), -1);
  CHECK_EQ_INT(errno, ENAMETOOLONG);
}

int main() {
  CHECK(tree::fresh(S));
  helpers();
  access_unlink();
  renames();
  mkdirs();
  directories();
  longdirs();
  tree::clear(S);
  return CHECK_DONE();
}
