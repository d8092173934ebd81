// What both window benchmark programs share: the clock since the process
// began, and writing a result line to the file named on the command line.
#pragma once

#include <windows.h>

#include <cstdio>

namespace winbench {

// Milliseconds since the process was created.
inline double SinceStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER a, b;
  a.LowPart = created.dwLowDateTime;
  a.HighPart = created.dwHighDateTime;
  b.LowPart = now.dwLowDateTime;
  b.HighPart = now.dwHighDateTime;
  return static_cast<double>(b.QuadPart - a.QuadPart) / 10000.0;
}

inline double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

inline void Result(const char *path, const char *key, double value) {
  if (FILE *f = fopen(path, "a")) {
    fprintf(f, "%s %.4f\n", key, value);
    fclose(f);
  }
}

// Sends WM_COMMAND id to w n times; answers nanoseconds per command.
inline double TimeCommands(HWND w, UINT id, int n) {
  double t0 = Now();
  for (int i = 0; i < n; ++i) SendMessageA(w, WM_COMMAND, id, 0);
  return (Now() - t0) * 1e6 / n;
}

constexpr UINT kCommand = 1234;
constexpr int kRounds = 200000;

}  // namespace winbench
