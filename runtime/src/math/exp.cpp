// exp: Cody and Waite's reduction x = n ln 2 + g and rational form for g.
#include <math.h>
#include <zeb/math.h>
#include "math_int.h"

namespace {
const double C1 = 0.693359375;                    // ln 2 in few bits
const double C2 = -2.1219444005469058277e-4;      // ln 2 - C1
const double INVLN2 = 1.4426950408889634074;
const double P0 = 0.25000000000000000000e+0;
const double P1 = 0.75753180159422776666e-2;
const double P2 = 0.31555192765684646356e-4;
const double Q0 = 0.50000000000000000000e+0;
const double Q1 = 0.56817302698551221787e-1;
const double Q2 = 0.63121894374398503557e-3;
const double Q3 = 0.75104028399870046114e-6;
}  // namespace

extern "C" double exp(double x) {
  if (x > 500) return m_matherror(OVERFLOW, "exp", &x, &x, HUGE);
  if (x < -500) return m_matherror(UNDERFLOW, "exp", &x, &x, 0);
  if (x != x) return x;
  if (x < 1e-300 && x > -1e-300) return 1;
  double xn = floor(x * INVLN2 + 0.5);
  int n = (int)xn;
  double g = (x - xn * C1) - xn * C2;
  double z = g * g;
  double gp = ((P2 * z + P1) * z + P0) * g;
  double q = ((Q3 * z + Q2) * z + Q1) * z + Q0;
  return ldexp(0.5 + gp / (q - gp), n + 1);
}
