// A program of a new user: C++ calling C, both through the library's printf.
#include <stdio.h>

extern "C" int twice(int v);

int main(int argc, char **argv) {
  printf("%s: %d args, twice 21 is %d\n", argc > 0 ? "prog" : "?", argc - 1, twice(21));
  return 0;
}
