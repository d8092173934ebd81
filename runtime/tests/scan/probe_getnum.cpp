// Reads its operands with m_getlong (or m_getulong after -u) and prints each
// value; with the error routine that ends the program a bad number ends it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/getnum.h>
#include <zeb/msg.h>

int main(int argc, char **argv) {
  m_progname = (char *)"probe";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-u") == 0 && i + 1 < argc) {
      unsigned long u;
      if (!m_getulong(&u, argv[++i], 0, 0)) return 3;
      printf("%lu\n", u);
    } else {
      long v;
      if (!m_getlong(&v, argv[i], 0, 0)) return 3;
      printf("%ld\n", v);
    }
  }
  return 0;
}
