// Decimal digits of a double for the float engine: the value is scaled into
// [1, 10) by powers of ten, rounded by half a unit of the last kept digit,
// and its digits taken one at a time from the integer part. At most
// M_FPSIG significant digits come from the value; further ones are '0'.
#include "format_int.h"

extern "C" {

char m_fpbuf[M_FPMAX + 1];

static const double big[9] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 1e2, 1e1};
static const double small[9] = {1e-256, 1e-128, 1e-64, 1e-32, 1e-16, 1e-8, 1e-4, 1e-2, 1e-1};
static const int steps[9] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
// half[n + 1] is 0.5 x 10^-n, for n = -1 .. 15.
static const double half[17] = {5.0,   0.5,   5e-2,  5e-3,  5e-4,  5e-5,  5e-6,  5e-7, 5e-8,
                                5e-9,  5e-10, 5e-11, 5e-12, 5e-13, 5e-14, 5e-15, 5e-16};

int m_fpclass(double v) {
  union { double d; unsigned long long u; } b;
  b.d = v;
  if (((b.u >> 52) & 0x7ff) != 0x7ff) return M_FPFINITE;
  return (b.u & 0xfffffffffffffULL) ? M_FPNAN : M_FPINF;
}

double m_fpnorm(double v, int *exp) {
  int e = 0;
  if (v >= 10.0) {
    // Dividing by the power (rather than multiplying by an inexact
    // reciprocal) keeps values up to 1e22 exact.
    for (int i = 0; i < 9; ++i)
      if (v >= big[i]) {
        v /= big[i];
        e += steps[i];
      }
  } else if (v < 1.0) {
    for (int i = 0; i < 9; ++i)
      if (v < small[i] * 10.0) {
        v *= big[i];
        e -= steps[i];
      }
  }
  // The reciprocals are not exact: keep the result inside [1, 10).
  if (v >= 10.0) {
    v /= 10.0;
    ++e;
  } else if (v < 1.0) {
    v *= 10.0;
    --e;
  }
  *exp = e;
  return v;
}

double m_fpround(double v, int n) {
  // A scaled double holds 15 sound decimal digits; when more are wanted the
  // last one taken from the value is rounded. Unrounded, the inexact
  // scaling shows through as a run of 9s (1234567.125 as 1234567.1249999990).
  if (n > M_FPSIG - 1) n = M_FPSIG - 1;
  if (n >= -1) v += half[n + 1];
  return v;
}

int m_fpdigits(double v, int n, char *buf) {
  if (n > M_FPMAX) n = M_FPMAX;
  int i = 0;
  for (; i < n && i < M_FPSIG; ++i) {
    int d = (int)v;
    if (d > 9) d = 9;
    if (d < 0) d = 0;
    buf[i] = (char)('0' + d);
    v = (v - d) * 10.0;
  }
  for (; i < n; ++i) buf[i] = '0';
  buf[n] = 0;
  return n;
}

char *m_ecvt(double v, int ndigit, int *decpt, int *neg) {
  *neg = v < 0;
  if (v < 0) v = -v;
  if (ndigit > M_FPMAX) ndigit = M_FPMAX;
  if (ndigit < 0) ndigit = 0;
  if (v == 0.0) {
    *decpt = 1;
    m_fpdigits(0.0, ndigit, m_fpbuf);
    return m_fpbuf;
  }
  int e;
  v = m_fpnorm(v, &e);
  v = m_fpround(v, ndigit - 1);
  if (v >= 10.0) {  // rounding carried into a new digit
    v /= 10.0;
    ++e;
  }
  *decpt = e + 1;
  m_fpdigits(v, ndigit, m_fpbuf);
  return m_fpbuf;
}

char *m_fcvt(double v, int ndec, int *decpt, int *neg) {
  *neg = v < 0;
  if (v < 0) v = -v;
  if (ndec < 0) ndec = 0;
  m_fpbuf[0] = 0;
  *decpt = 0;
  if (v == 0.0) return m_fpbuf;  // no digits: zero
  int e;
  v = m_fpnorm(v, &e);
  long n = (long)ndec + e;  // place of the last kept digit after the first
  if (n < -1) return m_fpbuf;  // below half a unit of the last decimal
  v = m_fpround(v, (int)n);
  if (v >= 10.0) {
    v /= 10.0;
    ++e;
  }
  long count = (long)ndec + e + 1;
  *decpt = e + 1;
  if (count <= 0) return m_fpbuf;
  m_fpdigits(v, count > M_FPMAX ? M_FPMAX : (int)count, m_fpbuf);
  return m_fpbuf;
}

}  // extern "C"
