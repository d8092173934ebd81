// The terminal's size: the console window, overridden by LINES and COLUMNS.
#include <stdlib.h>
#include <unistd.h>
#include <zeb/misc.h>
#include <zeb/win32.h>

namespace {
// Base 0 lets strtol accept "0x20" as 32 and read "010" as 8. An unset, non-numeric, zero or
// negative value leaves v as it was.
void fromenv(const char *var, int &v) {
  const char *s = getenv(var);
  if (!s) return;
  long n = strtol(s, 0, 0);
  if (n > 0) v = (int)n;
}
}  // namespace

extern "C" int m_termsize(int *rows, int *cols) {
  int r = 25, c = 80;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    // Window edges are inclusive: Top 0 and Bottom 24 make 25 rows.
    r = info.srWindow.Bottom - info.srWindow.Top + 1;
    c = info.srWindow.Right - info.srWindow.Left + 1;
  }
  fromenv("LINES", r);
  fromenv("COLUMNS", c);
  if (rows) *rows = r;
  if (cols) *cols = c;
  return 0;
}
