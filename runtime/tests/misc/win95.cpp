// The Windows 95 forms: the default search path and the console device.
#include <check.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/misc.h>
#include <zeb/win32.h>

// Builds the expected path from the Windows directory and compares it with both default_path and
// confstr.
int main() {
  // The top bit of GetVersion is clear on the NT family, so the test fails there at once.
  CHECK(GetVersion() & 0x80000000UL);
  char win[MAX_PATH], want[3 * MAX_PATH];
  GetWindowsDirectoryA(win, sizeof win);
  sprintf(want, "/zebnt;%s;%s/COMMAND", win, win);
  for (char *p = want; *p; ++p)
    if (*p == '\\') *p = '/';
  CHECK_EQ_STR(default_path(), want);
  char buf[3 * MAX_PATH];
  CHECK_EQ_INT(confstr(0, buf, sizeof buf), strlen(want) + 1);
  CHECK_EQ_STR(buf, want);
  CHECK_EQ_INT(confstr(9, buf, sizeof buf), 4);
  CHECK_EQ_STR(buf, "con");
  CHECK_EQ_STR(ttyname(0), "con");
  return CHECK_DONE();
}
