// Reports one error through m_error, linked with either error routine:
//   errprobe NAME ERRNO MESSAGE [ARGUMENT]
// NAME "-" leaves the program name unset. Writes "before" to standard output
// first (buffered) and "returned E" when the routine returns.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <zeb/msg.h>

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  if (argv[1][0] != '-') m_progname = argv[1];
  printf("before\n");
  errno = atoi(argv[2]);
  m_error(argv[3], argc > 4 ? argv[4] : "");
  printf("returned %d\n", errno);
  return 0;
}
