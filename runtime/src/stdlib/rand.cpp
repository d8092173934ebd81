// Linear congruential generator; the seed is 1 at start.
#include <stdlib.h>

namespace {
unsigned seed = 1;
}

extern "C" {
int rand(void) {
  seed = seed * 1103515245u + 12345u;
  return (int)((seed >> 16) & 0x7fff);
}
void srand(unsigned s) { seed = s; }
}
