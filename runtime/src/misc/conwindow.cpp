// The console window of this process, found by a title of its own.
#include <stdio.h>
#include <unistd.h>
#include <zeb/misc.h>
#include <zeb/win32.h>

namespace {
bool searched;
HWND found;

// FindWindowA, looked up when it is first needed: a program that imports
// USER32 pays for its start-up (about 15 ms under Wine with a display) on
// every run, though few runs look for a window.
typedef HWND(WINAPI *FindWindowFn)(LPCSTR, LPCSTR);
FindWindowFn find_window() {
  HMODULE u = LoadLibraryA("user32.dll");
  return u ? (FindWindowFn)(void *)GetProcAddress(u, "FindWindowA") : 0;
}
}  // namespace

extern "C" void *find_console_window(void) {
  if (searched) return found;
  searched = true;
  char saved[1024];
  if (!GetConsoleTitleA(saved, sizeof saved)) saved[0] = 0;
  char title[32];
  sprintf(title, "ZEB - %08lX", (unsigned long)GetCurrentProcessId());
  FindWindowFn findwin = find_window();
  if (!findwin) return 0;
  // Without a console there is no title to look for.
  if (!SetConsoleTitleA(title)) return 0;
  DWORD pause = 40;
  for (int tries = 0; tries < 6 && !found; ++tries) {
    if (tries) {
      Sleep(pause);
      pause *= 2;
    }
    found = findwin(0, title);
  }
  SetConsoleTitleA(saved);
  return found;
}
