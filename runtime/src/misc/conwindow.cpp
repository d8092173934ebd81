// The console window of this process, found by a title of its own.
#include <stdio.h>
#include <unistd.h>
#include <zeb/misc.h>
#include <zeb/win32.h>

namespace {
bool searched;
HWND found;
}

extern "C" void *find_console_window(void) {
  if (searched) return found;
  searched = true;
  char saved[1024];
  if (!GetConsoleTitleA(saved, sizeof saved)) saved[0] = 0;
  char title[32];
  sprintf(title, "ZEB - %08lX", (unsigned long)GetCurrentProcessId());
  // Without a console there is no title to look for.
  if (!SetConsoleTitleA(title)) return 0;
  DWORD pause = 40;
  for (int tries = 0; tries < 6 && !found; ++tries) {
    if (tries) {
      Sleep(pause);
      pause *= 2;
    }
    found = FindWindowA(0, title);
  }
  SetConsoleTitleA(saved);
  return found;
}
