// A process for tasq to find: writes its process id to a file, then waits
// until a second file exists or the time limit passes.
//   tqhelper PIDFILE STOPFILE SECONDS
#include <windows.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  FILE *f = fopen(argv[1], "w");
  if (!f) return 1;
  fprintf(f, "%lu\n", GetCurrentProcessId());
  fclose(f);
  for (int ms = atoi(argv[3]) * 1000; ms > 0; ms -= 100) {
    if (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  return 0;
}
