// A child of the suite for the process tests.
//   probe_child exit N     exits with N
//   probe_child segv       dies of an access violation
//   probe_child code N     ends the process with exit code N as it stands
//   probe_child cat        copies standard input to standard output
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/win32.h>

int main(int argc, char **argv) {
  if (argc >= 3 && !strcmp(argv[1], "exit")) return atoi(argv[2]);
  if (argc >= 2 && !strcmp(argv[1], "segv")) {
    volatile int *p = nullptr;
    *p = 1;
  }
  if (argc >= 3 && !strcmp(argv[1], "code")) ExitProcess((UINT)strtoul(argv[2], nullptr, 0));
  if (argc >= 2 && !strcmp(argv[1], "cat")) {
    int c;
    while ((c = getchar()) != EOF) putchar(c);
    return 0;
  }
  return 99;
}
