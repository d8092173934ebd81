// fmod: the remainder of x/y with the sign of x, computed exactly by long
// division of the significands.
#include <errno.h>
#include <math.h>
#include "math_int.h"

using namespace fp;

namespace {
// |x| as m * 2^e with m an integer below 2^53.
void split(double x, uint64_t *m, int *e) {
  uint64_t u = bits(x);
  int f = (int)((u >> 52) & 0x7ff);
  if (f == 0) {
    *m = u & FRAC;
    *e = -1074;
  } else {
    *m = (u & FRAC) | (1ull << 52);
    *e = f - 1075;
  }
}
}  // namespace

extern "C" double fmod(double x, double y) {
  if (y == 0) {
    errno = EDOM;
    return y;
  }
  if (!finite(x) || y != y) return (x * y) / (x * y);  // NaN
  if (!finite(y)) return x;
  uint64_t sx = bits(x) & SIGN;
  double ax = fromBits(bits(x) & ~SIGN), ay = fromBits(bits(y) & ~SIGN);
  if (ax < ay) return x;
  uint64_t mx, my;
  int ex, ey;
  split(ax, &mx, &ex);
  split(ay, &my, &ey);
  // bring both significands to full width so the loop is a plain shift-subtract
  while (mx < (1ull << 52)) mx <<= 1, ex--;
  while (my < (1ull << 52)) my <<= 1, ey--;
  for (; ex > ey; ex--) {
    if (mx >= my) mx -= my;
    if (mx == 0) return fromBits(sx);
    mx <<= 1;
  }
  if (mx >= my) mx -= my;
  if (mx == 0) return fromBits(sx);
  // the remainder is below |y| and a multiple of y's last place: exact
  while (mx < (1ull << 52)) mx <<= 1, ey--;
  int field = ey + 52 + 1023;
  if (field > 0) return fromBits(sx | ((uint64_t)field << 52) | (mx & FRAC));
  return fromBits(sx | (mx >> (1 - field)));
}
