// pakt's name rules as pure functions: shortening refused names, unsafe
// member names, relative names, joining names to a directory.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "check.h"
#include "pakt.h"

// What the name functions use of the rest of pakt.
Settings opt;

namespace {
// convert_name with its report on standard error caught.
int convert_caught(char *name, char *report, int room) {
  // Text already buffered for standard error must leave before descriptor 2 is redirected, or it
  // would end up in the report.
  fflush(stderr);
  int saved = dup(2);
  int fd = open("names-report.txt", O_RDWR | O_CREAT | O_TRUNC, 0666);
  dup2(fd, 2);
  int r = convert_name(name);
  // Flushed while descriptor 2 is still the file; after the restore, buffered report text would go
  // to the real standard error instead.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // After dup2 both descriptors share one file offset, which the report has moved to its end, so
  // reading needs a rewind.
  lseek(fd, 0, SEEK_SET);
  int n = read(fd, report, room - 1);
  // An empty file or a failed read gives an empty string; room - 1 above keeps a byte for the
  // terminator.
  report[n > 0 ? n : 0] = 0;
  close(fd);
  unlink("names-report.txt");
  return r;
}
}  // namespace

int main() {
  static char progname[] = "pakt";
  m_progname = progname;

  // The rules in turn, each change reported as one line.
  struct {
    // A null out marks a name that must be accepted: result 0, name untouched, nothing reported.
    const char *in, *out;
  } conv[] = {
      {"averyverylongname.text", "averyver.tex"},
      {"dir/averyverylongname", "dir/averyver"},
      {"C:averyverylongname", "C:averyver"},
      {"a\\b\\123456789.c", "a\\b\\12345678.c"},
      {"a.bcde", "a.bcd"},
      {".x.tar.gz", "x.tar.gz"},
      {"x.tar.gz", "xtar.gz"},
      {".profile", "profile"},
      {"12345678", nullptr},
      {"12345678.abc", nullptr},
      {"xtar.gz", nullptr},
      {"123456789", "12345678"},
  };
  for (auto &c : conv) {
    char name[261], report[600], want[600];
    // convert_name edits its argument in place, so it gets a writable copy and c.in stays intact
    // for the expected message.
    strcpy(name, c.in);
    int r = convert_caught(name, report, sizeof report);
    if (!c.out) {
      CHECK_EQ_INT(r, 0);
      CHECK_EQ_STR(name, c.in);
      CHECK_EQ_STR(report, "");
      continue;
    }
    CHECK_EQ_INT(r, 1);
    CHECK_EQ_STR(name, c.out);
    snprintf(want, sizeof want, "pakt: Invalid file name \"%s\"; converted to \"%s\"\r\n", c.in, c.out);
    CHECK_EQ_STR(report, want);
  }
  // .x.tar.gz loses its dots one at a time, then no rule applies.
  {
    char name[261] = ".x.tar.gz", report[600];
    // Only a result of 0 ends the loop: the calls give x.tar.gz, then xtar.gz, then no change,
    // hence two steps.
    int steps = 0;
    while (convert_caught(name, report, sizeof report)) ++steps;
    CHECK_EQ_INT(steps, 2);
    CHECK_EQ_STR(name, "xtar.gz");
  }

  struct {
    const char *name;
    // Either slash separates components, and a device name counts in any case, even with an
    // extension or a trailing dot or space.
    bool unsafe;
  } names[] = {
      {"..", true},         {"a/..", true},        {"../a", true},       {"a/../b", true},
      {"a\\..\\b", true},   {"..\\x", true},       {"x/..\\y", true},    {"...", true},
      {". .", true},        {".. ", true},         {"a..b", false},      {"..c", false},
      {".x", false},        {"a/.b/c.", false},    {".", false},         {"./a", false},
      {"CON", true},        {"con.txt", true},     {"dir/Con.tar.gz", true}, {"nul ", true},
      {"aux.", true},       {"prn.x.y", true},     {"COM1", true},       {"com9.x", true},
      {"LPT1", true},       {"lpt9/x", true},      {"CONIN$", true},     {"conout$.x", true},
      {"COM0", false},      {"COM10", false},      {"console", false},   {"nullx", false},
      {"a/b/c", false},     {"", false},
  };
  for (auto &n : names)
    if (unsafe_name(n.name) != n.unsafe) check::fail_str(__FILE__, __LINE__, "unsafe_name", n.name, n.unsafe ? "unsafe" : "safe");

  struct {
    // Unlike join_target below, which keeps the second slash of "//a", relative_name drops every
    // leading one.
    const char *in, *out;
  } rel[] = {{"/a", "a"}, {"C:x", "x"}, {"C:/x", "x"}, {"//srv/x", "srv/x"}, {"\\\\a", "a"},
             {"a/b", "a/b"}, {"/", ""}};
  for (auto &r : rel) CHECK_EQ_STR(relative_name(r.in), r.out);

  struct {
    // A separator is added only when dir does not already end in a colon or a slash.
    const char *name, *dir, *out;
  } join[] = {{"/usr/x", "d:", "d:usr/x"}, {"/usr/x", "out", "out/usr/x"}, {"C:\\a", "out/", "out/a"},
              {"x", "d\\", "d\\x"},        {"a/b", "top", "top/a/b"},      {"//a", "t", "t//a"}};
  for (auto &j : join) {
    char target[261];
    join_target(j.name, j.dir, target);
    CHECK_EQ_STR(target, j.out);
  }
  // Cut to the 261-byte buffer.
  {
    char dir[300], target[261];
    // 258 characters, a slash and "name" would make 263; 260 fit beside the terminator, so only
    // the "n" survives.
    memset(dir, 'd', 258);
    dir[258] = 0;
    join_target("name", dir, target);
    CHECK_EQ_INT(strlen(target), 260);
  }
  return CHECK_DONE();
}
