// Spawn-and-wait round trips: system() of a trivial command, and starting a
// trivial child of the suite and waiting for it. Built twice: against the
// suite's runtime (m_spawn + waitpid) and against mingw's C runtime (_spawnv).
//   spawn_bench CHILD.exe [COUNT]
// Prints "system <ms per call>" and "spawn <ms per call>".
#ifdef ZEB_NATIVE
#include <process.h>
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#else
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <zeb/proc.h>
#include <zeb/win32.h>
#endif

#include "../clock.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: spawn_bench CHILD.exe [COUNT]\n");
    return 2;
  }
  int n = argc > 2 ? atoi(argv[2]) : 50;
  double t0 = bench_ms();
  for (int i = 0; i < n; ++i)
    if (system("exit 0") != 0) {
      fprintf(stderr, "system failed\n");
      return 1;
    }
  double t1 = bench_ms();
  char *cargv[] = {argv[1], (char *)"x", nullptr};
  for (int i = 0; i < n; ++i) {
#ifdef ZEB_NATIVE
    if (_spawnv(_P_WAIT, argv[1], cargv) != 0) {
#else
    int status = -1, pid = m_spawn(argv[1], cargv, nullptr);
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || status != 0) {
#endif
      fprintf(stderr, "spawn failed\n");
      return 1;
    }
  }
  double t2 = bench_ms();
  printf("system %.2f\nspawn %.2f\n", (t1 - t0) / n, (t2 - t1) / n);
  return 0;
}
