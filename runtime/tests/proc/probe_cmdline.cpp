// A child that is not of the suite: prints its arguments as the system's
// usual command-line rule splits them, one "<arg>" per line.
#include <cstdio>
int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) printf("<%s>\n", argv[i]);
  return 0;
}
