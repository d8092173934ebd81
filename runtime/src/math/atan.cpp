// atan and atan2: Cody and Waite's reduction of the argument to below
// 2 - sqrt(3) and a rational approximation there.
#include <math.h>
#include <zeb/math.h>
#include "math_int.h"

using namespace fp;

namespace {
// Shrinks the argument until a short rational formula fits, then adds back the angle taken out.
// atanKernel does this for non-negative arguments. atan and atan2 strip the sign first and put it
// back, and atan2 also settles a zero x and the quadrant.
const double TWOMINUSROOT3 = 0.26794919243112270647;
const double ROOT3 = 1.73205080756887729353;
const double ROOT3M1 = 0.73205080756887729353;
const double P0 = -0.13688768894191926929e+2;
const double P1 = -0.20505855195861651981e+2;
const double P2 = -0.84946240351320683534e+1;
const double P3 = -0.83758299368150059274e+0;
const double Q0 = 0.41066306682575781263e+2;
const double Q1 = 0.86157349597130242515e+2;
const double Q2 = 0.59578436142597344465e+2;
const double Q3 = 0.15024001160028576121e+2;
// offsets by index: 0, pi/6, pi/2, pi/3
const double OFFSET[4] = {0, 0.52359877559829887308, 1.57079632679489661923,
                          1.04719755119659774615};
}  // namespace

namespace fp {
double atanKernel(double f) {
  // n records the reductions and picks the offset. For 2, f becomes 0.5 with n = 2, then about
  // -0.0600 with n = 3; negated after the formula and added to pi/3, it gives 1.1071.
  int n = 0;
  if (f > 1) {
    f = 1 / f;
    n = 2;
  }
  if (f > TWOMINUSROOT3) {
    f = (((ROOT3M1 * f - 0.5) - 0.5) + f) / (ROOT3 + f);
    n++;
  }
  if (f > 1e-8 || f < -1e-8) {
    double g = f * f;
    double r = (((P3 * g + P2) * g + P1) * g + P0) * g / ((((g + Q3) * g + Q2) * g + Q1) * g + Q0);
    f += f * r;
  }
  if (n > 1) f = -f;
  return f + OFFSET[n];
}
}  // namespace fp

extern "C" double atan(double x) {
  if (x != x) return x;
  double r = atanKernel(x < 0 ? -x : x);
  return x < 0 ? -r : r;
}

extern "C" double atan2(double y, double x) {
  if (x == 0) {
    if (y == 0) return m_matherror(DOMAIN, "atan2", &y, &x, 0);
    return y > 0 ? PIO2 : -PIO2;
  }
  if (x != x || y != y) return x + y;
  int ey, ex;
  frexp(y, &ey);
  frexp(x, &ex);
  double r;
  // The quotient could overflow here, and its arctangent is pi/2 to the last place whatever the
  // sign of x.
  if (y != 0 && ey - ex >= 1022) {
    r = PIO2;
  } else {
    double q = y / x;
    r = atanKernel(q < 0 ? -q : q);
    if (x < 0) r = PI - r;
  }
  return y < 0 ? -r : r;
}
