// Fixed configuration values.
#include <errno.h>
#include <unistd.h>

namespace {
struct value { short name; long v; };
const value table[] = {
  {1, 16300}, {2, 25}, {3, 100}, {4, 0}, {5, 20}, {6, -1}, {7, -1}, {8, 199009}, {9, 16}, {10, 3},
  {20, 32767}, {21, 32768}, {22, 32767}, {23, 2048}, {24, 2}, {25, 32}, {26, 2048}, {27, 255},
  {28, 199209}, {29, 199209}, {30, 1}, {31, 1}, {32, 1}, {33, 1}, {34, 1}, {40, 1}, {41, 1}, {42, 1},
};
}  // namespace

// Names 6 and 7 have the value -1 and leave errno alone, so only a caller that clears errno first
// can tell them from an unknown name.
extern "C" long sysconf(int name) {
  for (const value &e : table)
    if (e.name == name) return e.v;
  errno = EINVAL;
  return -1;
}
