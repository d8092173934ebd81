// clear: blanks the console in its current colours and homes the cursor.
// Status 5 when a console call fails, 2 for any argument.
#include <stdio.h>
#include <stdlib.h>
#include <systools/win32x.h>
#include <zeb/fd.h>
#include <zeb/msg.h>

namespace {
[[noreturn]] void failed(const char *call) {
  m_maperr();
  m_warn("%s", call);
  exit(5);
}
}  // namespace

int main(int argc, char **) {
  if (argc > 1) {
    fputs(m_strmsg("201##Usage: clear\n"), stderr);
    return 2;
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) failed("GetConsoleScreenBufferInfo()");
  COORD home = {0, 0};
  DWORD cells = (DWORD)info.dwSize.X * (DWORD)info.dwSize.Y, done;
  if (!FillConsoleOutputCharacterA(out, ' ', cells, home, &done)) failed("FillConsoleOutputCharacter()");
  if (!FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done)) failed("FillConsoleOutputAttributes()");
  if (!SetConsoleCursorPosition(out, home)) failed("SetConsoleCursorPosition()");
  return 0;
}
