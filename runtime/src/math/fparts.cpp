// ldexp, frexp, modf and floor: work on the fields of the double.
#include <errno.h>
#include <math.h>
#include "math_int.h"

using namespace fp;

// Scales and splits doubles by reading and rewriting their exponent and fraction fields. ldexp and
// frexp first multiply a denormal by 2^54 to give it a normal exponent field, then take the 54 off
// again. floor rests on modf, which cuts toward zero.
extern "C" double ldexp(double x, int n) {
  if (x == 0) return x;
  uint64_t u = bits(x);
  long long e = (long long)((u >> 52) & 0x7ff);
  if (e == 0x7ff) return x;
  if (e == 0) {
    // a denormal: normalise it first
    u = bits(x * 18014398509481984.0);  // 2^54
    e = (long long)((u >> 52) & 0x7ff) - 54;
  }
  e += n;
  // Results below the normal range become 0, not a denormal.
  if (e <= 0) {
    errno = ERANGE;
    return 0;
  }
  if (e >= 0x7ff) {
    errno = ERANGE;
    return (u & SIGN) ? -HUGE : HUGE;
  }
  return fromBits((u & ~(0x7ffull << 52)) | ((uint64_t)e << 52));
}

extern "C" double frexp(double x, int *exponent) {
  int dummy;
  if (!exponent) exponent = &dummy;
  *exponent = 0;
  if (x == 0) return x;
  uint64_t u = bits(x);
  int e = (int)((u >> 52) & 0x7ff);
  if (e == 0x7ff) return x;
  int adj = 0;
  if (e == 0) {
    u = bits(x * 18014398509481984.0);  // 2^54
    e = (int)((u >> 52) & 0x7ff);
    adj = 54;
  }
  *exponent = e - 1022 - adj;
  // Field 1022 puts the result in [0.5, 1): 8 has field 1026 and gives 0.5 with exponent 4.
  return fromBits((u & ~(0x7ffull << 52)) | (1022ull << 52));
}

extern "C" double modf(double x, double *ipart) {
  double dummy;
  if (!ipart) ipart = &dummy;
  if (x == 0) {
    *ipart = 0;
    return 0;
  }
  int e = expField(x) - 1023;
  if (e < 0) {
    *ipart = 0;
    return x;
  }
  if (e > 51) {
    *ipart = x;
    return 0;
  }
  // For 2.5, e is 1, so the mask covers the low 51 bits and clearing them leaves 2.
  uint64_t mask = FRAC >> e;
  *ipart = fromBits(bits(x) & ~mask);
  return x - *ipart;
}

extern "C" double floor(double x) {
  double i;
  double f = modf(x, &i);
  if (x < 0 && f != 0) i -= 1;
  return i;
}
