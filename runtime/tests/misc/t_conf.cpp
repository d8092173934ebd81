// Configuration values, the default search path, the terminal's size and
// name, the console window and the console build's getpass.
#include <check.h>
#include <errno.h>
#include <misc/testenv.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/misc.h>
#include <zeb/win32.h>
#include "fd/fd_int.h"

// Checks fixed answers against tables of literal values, and answers that depend on the machine
// against what Win32 reports at run time. main removes ROOTDIR from the environment, then runs one
// function for each area and times sleep last. The terminal size checks remove LINES and COLUMNS
// when done, and the password check puts descriptor 2 back before it compares anything.
static void sysconfs() {
  static const struct { int name; long v; } table[] = {
    {1, 16300}, {2, 25}, {3, 100}, {4, 0}, {5, 20}, {6, -1}, {7, -1}, {8, 199009}, {9, 16},
    {10, 3}, {20, 32767}, {21, 32768}, {22, 32767}, {23, 2048}, {24, 2}, {25, 32}, {26, 2048},
    {27, 255}, {28, 199209}, {29, 199209}, {30, 1}, {31, 1}, {32, 1}, {33, 1}, {34, 1},
    {40, 1}, {41, 1}, {42, 1},
  };
  for (auto &e : table) {
    // Names 6 and 7 have -1 as their value and leave errno at 0, which tells them apart from the
    // unknown names below, where -1 comes with errno 1.
    errno = 0;
    long v = sysconf(e.name);
    // The first check cannot pass, as no name in the table is -1, so an entry with the right value
    // but a changed errno still fails.
    if (v != e.v || errno != 0) {
      CHECK_EQ_INT(e.name, -1);     // names the failing entry
      CHECK_EQ_INT(v, e.v);
    }
  }
  CHECK_EQ_INT(sysconf(_SC_OPEN_MAX), 20);
  CHECK_EQ_INT(sysconf(_SC_CLK_TCK), 100);
  static const int unknown[] = {0, 11, 19, 35, 39, 43, -1, 1000};
  for (int n : unknown) {
    errno = 0;
    CHECK_EQ_INT(sysconf(n), -1);
    CHECK_EQ_INT(errno, 1);
  }
}

static void confstrs() {
  char buf[400];
  // Cut to the buffer; the length of the whole value + 1 comes back.
  memset(buf, 'x', sizeof buf);
  // Name 7 is "/tmp", so the result is 4 + 1 = 5, while a size of 3 leaves room for two characters
  // and the NUL.
  CHECK_EQ_INT(confstr(7, buf, 3), 5);
  CHECK_EQ_STR(buf, "/t");
  // Refilled so that the x still in buf[0] shows that size 0 writes nothing, not even a NUL.
  memset(buf, 'x', sizeof buf);
  CHECK_EQ_INT(confstr(7, buf, 0), 5);
  CHECK_EQ_INT(buf[0], 'x');
  CHECK_EQ_INT(confstr(7, 0, 0), 5);
  CHECK_EQ_INT(confstr(7, buf, 1), 5);
  CHECK_EQ_STR(buf, "");
  static const struct { int name; const char *v; } table[] = {
    {1, "/zebnt/zsx.exe"}, {2, "/etc"}, {3, "/etc"}, {4, "/etc"}, {5, "/etc/nls"},
    {6, "/usr/spool"}, {7, "/tmp"}, {8, "nul"},
  };
  for (auto &e : table) {
    CHECK_EQ_INT(confstr(e.name, buf, sizeof buf), strlen(e.v) + 1);
    CHECK_EQ_STR(buf, e.v);
  }
  CHECK_EQ_INT(confstr(9, buf, sizeof buf), strlen(m_condev()) + 1);
  CHECK_EQ_STR(buf, m_condev());
  errno = 0;
  // Success counts the NUL and so is at least 1, which leaves 0 free to mean an unknown name.
  CHECK_EQ_INT(confstr(10, buf, sizeof buf), 0);
  CHECK_EQ_INT(errno, 1);
  errno = 0;
  CHECK_EQ_INT(confstr(-1, buf, sizeof buf), 0);
  CHECK_EQ_INT(errno, 1);

  // The default search path: /zebnt, the system and the Windows directory.
  char sys[MAX_PATH], win[MAX_PATH], want[3 * MAX_PATH];
  GetSystemDirectoryA(sys, sizeof sys);
  GetWindowsDirectoryA(win, sizeof win);
  sprintf(want, "/zebnt;%s;%s", sys, win);
  for (char *p = want; *p; ++p)
    if (*p == '\\') *p = '/';
  CHECK_EQ_STR(default_path(), want);
  CHECK(default_path() == default_path());
  CHECK_EQ_INT(confstr(_CS_PATH, buf, sizeof buf), strlen(want) + 1);
  CHECK_EQ_STR(buf, want);
}

static void termsize() {
  int base_r = 25, base_c = 80;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    // The window's edges are inclusive: Top 0 and Bottom 24 make 25 rows.
    base_r = info.srWindow.Bottom - info.srWindow.Top + 1;
    base_c = info.srWindow.Right - info.srWindow.Left + 1;
  }
  static const struct { const char *lines, *columns; int r, c; } cases[] = {
    {0, 0, -1, -1},          // -1: the console's value
    {"50", 0, 50, -1},
    {"0", 0, -1, -1},
    {"-3", "0x40", -1, 64},
    {"abc", "132", -1, 132},
    {"010", "12x", 8, 12},   // base 0: a leading 0 is octal; trailing text is ignored
  };
  for (auto &k : cases) {
    testenv::set("LINES", k.lines);
    testenv::set("COLUMNS", k.columns);
    int r = 0, c = 0;
    CHECK_EQ_INT(m_termsize(&r, &c), 0);
    CHECK_EQ_INT(r, k.r < 0 ? base_r : k.r);
    CHECK_EQ_INT(c, k.c < 0 ? base_c : k.c);
  }
  testenv::set("LINES", "40");
  int r = 0;
  CHECK_EQ_INT(m_termsize(&r, 0), 0);
  CHECK_EQ_INT(r, 40);
  CHECK_EQ_INT(m_termsize(0, 0), 0);
  testenv::set("LINES", 0);
  testenv::set("COLUMNS", 0);
}

static void ttynames() {
  for (int fd = 0; fd <= 2; ++fd) CHECK_EQ_STR(ttyname(fd), m_condev());
  CHECK(ttyname(3) == 0);
  CHECK(ttyname(-1) == 0);
}

// Without quavw's console window the console build has no keys to read.
static void password() {
  int saved = dup(2);
  char path[MAX_PATH];
  strcpy(path, testenv::here("misc_conf_prompt.txt"));
  // FILE_SHARE_READ lets readfile below open the file while this handle is still open.
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  dup2(m_fdalloc(h), 2);
  char *p = getpass("Key: ");
  dup2(saved, 2);
  close(saved);
  CHECK(p == 0);
  char got[64];
  CHECK(testenv::readfile(path, got, sizeof got) > 0);
  CHECK_EQ_STR(got, "Key: \r\n");
}

static void consolewindow() {
  char before[512], after[512];
  // Read before the first lookup, so that a title changed by the search and not put back would
  // show.
  BOOL had = GetConsoleTitleA(before, sizeof before);
  void *w = find_console_window();
  CHECK(find_console_window() == w);     // found once and kept
  if (had) {
    // No window carries the title under the test harness; the title is back.
    CHECK(GetConsoleTitleA(after, sizeof after));
    CHECK_EQ_STR(after, before);
  }
}

int main() {
  testenv::set("ROOTDIR", 0);
  sysconfs();
  confstrs();
  termsize();
  ttynames();
  password();
  consolewindow();
  DWORD t0 = GetTickCount();
  CHECK_EQ_INT(sleep(1), 0);
  // The 900 leaves slack for the coarse tick count, and the unsigned subtraction stays right if
  // the count wraps in between.
  CHECK(GetTickCount() - t0 >= 900);
  CHECK_EQ_INT(sleep(0), 0);
  return CHECK_DONE();
}
