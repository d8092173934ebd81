// sqrt: a linear first guess on the significand and Newton steps.
#include <math.h>
#include <zeb/math.h>
#include "math_int.h"

using namespace fp;

extern "C" double sqrt(double x) {
  if (x == 0) return x;
  if (x < 0) return m_matherror(DOMAIN, "sqrt", &x, &x, 0);
  if (!finite(x)) return x;
  int e;
  double f = frexp(x, &e);
  double y = 0.42578 + 0.57422 * f;
  for (int i = 0; i < 4; i++) y = (f / y + y) * 0.5;
  if (e & 1) {
    y *= SQRTHALF;
    e++;
  }
  return ldexp(y, e / 2);
}
