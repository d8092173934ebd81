// The test clock of vxsched_clock.exe: with ZEBVX_CLOCK naming a file, every
// reading of the local time comes from that file's one line
// "YYYY-MM-DD HH:MM:SS", so that a test moves time by writing the file (the
// time stands while the file does). Without the variable, or with a file
// that holds no such line, the system's clock is read.
#include <windows.h>

#include <cstdio>

#include "owl/time.h"

namespace {

char g_path[MAX_PATH];

bool ReadTestClock(owl::ClockReading &r) {
  HANDLE h = CreateFileA(g_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char line[64] = "";
  DWORD got = 0;
  const BOOL ok = ReadFile(h, line, sizeof line - 1, &got, nullptr);
  CloseHandle(h);
  if (!ok) return false;
  line[got] = '\0';
  int y, mo, d, hh, mi, ss;
  if (sscanf(line, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &hh, &mi, &ss) != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || hh < 0 || hh > 23 || mi < 0 || mi > 59 || ss < 0 || ss > 59)
    return false;
  r = owl::ClockReading{y, mo, d, hh, mi, ss};
  return true;
}

// Installed before the program's entry runs.
struct Install {
  Install() {
    DWORD n = GetEnvironmentVariableA("ZEBVX_CLOCK", g_path, sizeof g_path);
    if (n > 0 && n < sizeof g_path) owl::SetClockSource(ReadTestClock);
  }
} g_install;

}  // namespace
