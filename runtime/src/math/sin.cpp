// sin and cos: Cody and Waite's reduction by multiples of pi and an odd
// polynomial of eight terms.
#include <math.h>
#include <zeb/math.h>
#include "math_int.h"

using namespace fp;

namespace {
const double YMAX = 3.14159e8;                    // beyond it no digit of the result is left
const double INVPI = 0.31830988618379067154;
const double C1 = 3.1416015625;                   // pi in few bits
const double C2 = -8.908910206761537356617e-6;    // pi - C1
const double R1 = -0.16666666666666665052e+0;
const double R2 = 0.83333333333331650314e-2;
const double R3 = -0.19841269841201840457e-3;
const double R4 = 0.27557319210152756119e-5;
const double R5 = -0.25052106798274584544e-7;
const double R6 = 0.16058936490371589114e-9;
const double R7 = -0.76429178068910467734e-12;
const double R8 = 0.27204790957888846175e-14;

// y: the argument whose multiple of pi is taken (|x|, or |x| + pi/2 for cos)
double kernel(double x, double ax, double y, bool cosine, bool negative) {
  if (!(y <= YMAX)) {
    if (y != y) return y;
    return m_matherror(TLOSS, cosine ? "cos" : "sin", &x, &x, 0);
  }
  int n = (int)(y * INVPI + 0.5);
  double xn = n;
  if (cosine) xn -= 0.5;
  if (n & 1) negative = !negative;
  double f = (ax - xn * C1) - xn * C2;
  if (f > 1e-8 || f < -1e-8) {
    double g = f * f;
    double r = (((((((R8 * g + R7) * g + R6) * g + R5) * g + R4) * g + R3) * g + R2) * g + R1) * g;
    f += f * r;
  }
  return negative ? -f : f;
}
}  // namespace

extern "C" double sin(double x) {
  double ax = x < 0 ? -x : x;
  return kernel(x, ax, ax, false, x < 0);
}

extern "C" double cos(double x) {
  double ax = x < 0 ? -x : x;
  // below 1e-8, 1 - x*x/2 rounds to 1; the reduction by pi/2 would miss it
  // by a unit in the last place
  if (ax < 1e-8) return 1;
  return kernel(x, ax, ax + PIO2, true, false);
}
