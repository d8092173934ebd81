// log: Cody and Waite's reduction to a significand near 1 and a rational
// approximation in z = 2 (f - 1) / (f + 1).
#include <math.h>
#include <zeb/math.h>
#include "math_int.h"

using namespace fp;

namespace {
const double C1 = 0.693359375;                    // ln 2 in few bits
const double C2 = -2.121944400546905827679e-4;    // ln 2 - C1
const double A0 = -0.64124943423745581147e+2;
const double A1 = 0.16383943563021534222e+2;
const double A2 = -0.78956112887491257267e+0;
const double B0 = -0.76949932108494879777e+3;
const double B1 = 0.31203222091924532844e+3;
const double B2 = -0.35667977739034646171e+2;
}  // namespace

extern "C" double log(double x) {
  if (x == 0) return m_matherror(SING, "log", &x, &x, -HUGE);
  if (x < 0) return m_matherror(DOMAIN, "log", &x, &x, -HUGE);
  if (!finite(x)) return x;
  int n;
  double f = frexp(x, &n);
  double znum, zden;
  if (f > SQRTHALF) {
    znum = (f - 0.5) - 0.5;
    zden = f * 0.5 + 0.5;
  } else {
    // use 2f, in [sqrt(0.5), 1) * 2, with one power of two less
    n--;
    znum = f - 0.5;
    zden = znum * 0.5 + 0.5;
  }
  double z = znum / zden;
  double w = z * z;
  double r = z + z * (w * ((A2 * w + A1) * w + A0) / (((w + B2) * w + B1) * w + B0));
  double xn = n;
  return (xn * C2 + r) + xn * C1;
}
