// pow: repeated squaring for integral powers, exp (y log x) otherwise.
#include <math.h>
#include <zeb/math.h>

namespace {
// b^m by repeated squaring
double ipow(double b, unsigned m) {
  double r = 1;
  for (unsigned k = m; k; k >>= 1) {
    if (k & 1) r *= b;
    if (k > 1) b *= b;
  }
  return r;
}
}  // namespace

extern "C" double pow(double x, double y) {
  if (y < 0 && x == 0) return m_matherror(DOMAIN, "pow", &x, &y, 0);
  bool integral = false;
  int n = 0;
  if (y >= -2147483648.0 && y < 2147483648.0) {
    n = (int)y;
    integral = n == y;
  }
  if (!integral) {
    if (x < 0) return m_matherror(OVERFLOW, "pow", &x, &y, -HUGE);
    // 0 to a positive power is 0 (log 0 would report a singularity)
    if (x == 0) return 0;
    return exp(y * log(x));
  }
  unsigned m = n < 0 ? 0u - (unsigned)n : (unsigned)n;
  double r = ipow(x, m);
  if (n >= 0) return r;
  // x^-n as 1 / x^n rounds once where (1/x)^n would carry the error of 1/x
  // into every factor; only when x^n leaves the range is 1/x raised instead
  if (r != 0 && r - r == 0) return 1 / r;
  return ipow(1 / x, m);
}
