// conprobe: the start-up probe of the tests. Writes what it was started
// with to the file that CONPROBE_OUT names: its command line, the
// start-up record's fields, its priority class, its directory and whether
// it has a console. "sleep" as its first argument makes it wait 1.5 s first.
#include <windows.h>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "sleep") == 0) Sleep(1500);
  char out[MAX_PATH];
  if (!GetEnvironmentVariableA("CONPROBE_OUT", out, sizeof out)) return 2;
  FILE *f = fopen(out, "w");
  if (!f) return 1;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  char dir[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof dir, dir);
  fprintf(f, "cmdline %s\n", GetCommandLineA());
  fprintf(f, "flags 0x%lx show %u\n", si.dwFlags & 0xF, si.wShowWindow);
  fprintf(f, "position %lu %lu size %lu %lu cells %lu %lu\n", si.dwX, si.dwY, si.dwXSize, si.dwYSize,
          si.dwXCountChars, si.dwYCountChars);
  fprintf(f, "title %s\n", si.lpTitle ? si.lpTitle : "(none)");
  fprintf(f, "priority 0x%lx\n", GetPriorityClass(GetCurrentProcess()));
  fprintf(f, "dir %s\n", dir);
  fprintf(f, "console %s\n", GetConsoleWindow() ? "yes" : "no");
  fclose(f);
  return 0;
}
