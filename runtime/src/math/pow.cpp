// pow: repeated squaring for integral powers, exp (y log x) otherwise.
#include <math.h>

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
  unsigned m = (unsigned)n;
  if (n < 0) {
    x = 1 / x;
    m = 0u - m;
  }
  double r = 1;
  while (m) {
    if (m & 1) r *= x;
    m >>= 1;
    if (m) x *= x;
  }
  return r;
}
