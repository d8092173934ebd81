// Private helpers of the math area: the fields of an IEEE double and the
// reduction kernels that several functions share.
#ifndef ZEB_MATH_INT_H
#define ZEB_MATH_INT_H
#include <stdint.h>

namespace fp {
inline uint64_t bits(double x) {
  union { double d; uint64_t u; } v;
  v.d = x;
  return v.u;
}
inline double fromBits(uint64_t u) {
  union { double d; uint64_t u; } v;
  v.u = u;
  return v.d;
}
inline int expField(double x) { return (int)((bits(x) >> 52) & 0x7ff); }
inline bool finite(double x) { return expField(x) != 0x7ff; }

const uint64_t SIGN = 0x8000000000000000ull;
const uint64_t FRAC = 0x000fffffffffffffull;

const double PI = 3.14159265358979323846;
const double PIO2 = 1.57079632679489661923;
const double SQRTHALF = 0.70710678118654752440;

// atan of a non-negative argument
double atanKernel(double f);
}  // namespace fp
#endif
