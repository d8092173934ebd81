// Decimal digits of a double for the float engine. At most M_FPSIG
// significant digits come from the value; the digit after the last one kept
// rounds it half up, by the value's exact decimal expansion: the double
// nearest 426.225 is 426.22500000000002273..., which gives 426.23 at two
// decimals, and the tie 0.125 gives 0.13. Further digits asked for are '0'.
//
// The value is scaled by a power of ten in the x87's 64-bit precision; the
// scaling's error is far below what decides the rounding except within a
// small distance of a half unit, and there an exact comparison in integers
// decides.
#include "format_int.h"

namespace {
typedef unsigned long long u64;

// 10^0 to 10^27 are exact in the x87's 64-bit significand.
const long double EXACT10[28] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
// 10^(28 k) for k = 1 .. 13, correctly rounded.
const long double BIG10[13] = {1e28L,  1e56L,  1e84L,  1e112L, 1e140L, 1e168L, 1e196L,
                               1e224L, 1e252L, 1e280L, 1e308L, 1e336L, 1e364L};

const u64 POW10[17] = {1ULL,
                       10ULL,
                       100ULL,
                       1000ULL,
                       10000ULL,
                       100000ULL,
                       1000000ULL,
                       10000000ULL,
                       100000000ULL,
                       1000000000ULL,
                       10000000000ULL,
                       100000000000ULL,
                       1000000000000ULL,
                       10000000000000ULL,
                       100000000000000ULL,
                       1000000000000000ULL,
                       10000000000000000ULL};

// 10^n for 0 <= n < 392, at most two roundings off (none below 28).
inline long double pow10l(int n) {
  return n < 28 ? EXACT10[n] : BIG10[n / 28 - 1] * EXACT10[n % 28];
}

// floor(v / 10^q + half) in 64-bit precision (the system leaves the unit at
// 53 bits), and in *frac the part of v / 10^q + half after that integer.
// Three roundings at most, each within 2^-64 of the value: for sums below
// 2^51 the error is under 2^-12.
__attribute__((noinline)) u64 scaled(double v, int q, bool half, long double *frac) {
  unsigned short cw, wide;
  __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
  wide = (unsigned short)((cw & ~0xc00) | 0x300);  // 64 bits, to nearest
  __asm__ volatile("fldcw %0" : : "m"(wide) : "memory");
  // Read through volatile objects, so that the arithmetic follows the switch.
  volatile double vv = v;
  volatile int qq = q;
  int k = qq;
  long double x = vv;
  if (k < 0)
    x *= pow10l(-k);
  else if (k > 0)
    x /= pow10l(k);
  if (half) x += 0.5L;
  if (x > 4e18L) x = 4e18L;  // far beyond any sum the callers look at
  // Added to 1.5 x 2^63 the sum is rounded to an integer, which the low
  // bits of the significand then hold: no conversion (and no switch of the
  // rounding mode for one) is needed.
  union {
    long double ld;
    u64 sig;
  } t;
  t.ld = x + 13835058055282163712.0L;
  long long n = (long long)(t.sig - 0xc000000000000000ULL);
  volatile long double f = x - (long double)n;
  __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");
  long double r = f;
  if (r < 0) {
    --n;
    r += 1;
  }
  *frac = r;
  return (u64)n;
}

// An unsigned integer of up to 1280 bits, little-endian words: enough for
// 2 v and t 10^q over the whole range of doubles and of the places used.
struct Big {
  enum { N = 40 };
  unsigned w[N];
  int n;
  explicit Big(u64 v) : n(0) {
    while (v) {
      w[n++] = (unsigned)v;
      v >>= 32;
    }
  }
  void mul(unsigned m) {
    u64 c = 0;
    for (int i = 0; i < n; ++i) {
      c += (u64)w[i] * m;
      w[i] = (unsigned)c;
      c >>= 32;
    }
    if (c && n < N) w[n++] = (unsigned)c;
  }
  void mulpow5(int k) {
    static const unsigned P5[13] = {1,     5,      25,      125,      625,      3125,     15625,
                                    78125, 390625, 1953125, 9765625, 48828125, 244140625};
    for (; k >= 13; k -= 13) mul(1220703125u);  // 5^13
    if (k) mul(P5[k]);
  }
  void shl(int s) {
    if (n == 0 || s <= 0) return;
    int words = s / 32, bits = s % 32;
    if (n + words + 1 > N) words = N - n - 1;  // never reached within the range
    if (words < 0) return;
    int top = n + words;
    w[top] = 0;
    for (int i = n - 1; i >= 0; --i) {
      if (bits) {
        w[i + words + 1] |= w[i] >> (32 - bits);
        w[i + words] = w[i] << bits;
      } else {
        w[i + words] = w[i];
      }
    }
    for (int i = 0; i < words; ++i) w[i] = 0;
    n = top + 1;
    while (n && !w[n - 1]) --n;
  }
  int cmp(const Big &o) const {
    if (n != o.n) return n < o.n ? -1 : 1;
    for (int i = n - 1; i >= 0; --i)
      if (w[i] != o.w[i]) return w[i] < o.w[i] ? -1 : 1;
    return 0;
  }
};

// Whether 2 v >= t 10^q, exactly (v > 0 finite, |q| at most about 350).
bool exact_ge(double v, int q, u64 t) {
  union { double d; u64 u; } b;
  b.d = v;
  unsigned ex = (unsigned)(b.u >> 52) & 0x7ff;
  u64 m = b.u & 0xfffffffffffffULL;
  int e2 = -1074;
  if (ex) {
    m |= 1ULL << 52;
    e2 = (int)ex - 1075;
  }
  // 2 v = m 2^(e2 + 1); t 10^q = t 5^q 2^q.
  Big a(m), c(t);
  if (q < 0)
    a.mulpow5(-q);
  else
    c.mulpow5(q);
  int s = e2 + 1 - q;
  if (s > 0)
    a.shl(s);
  else
    c.shl(-s);
  return a.cmp(c) >= 0;
}

// floor(v / 10^q + (half ? 1/2 : 0)), exactly.
u64 floor_scaled(double v, int q, bool half) {
  long double frac;
  u64 n = scaled(v, q, half, &frac);
  const long double TOL = 1.0L / 1024;
  if (frac >= TOL && frac <= 1 - TOL) return n;
  // Close to an integer m: the sum reaches m or stays below it.
  u64 m = frac < 0.5L ? n : n + 1;
  if (m == 0) return 0;
  return exact_ge(v, q, 2 * m - (half ? 1 : 0)) ? m : m - 1;
}
}  // namespace

extern "C" {

char m_fpbuf[M_FPMAX + 1];

int m_fpclass(double v) {
  union { double d; unsigned long long u; } b;
  b.d = v;
  if (((b.u >> 52) & 0x7ff) != 0x7ff) return M_FPFINITE;
  return (b.u & 0xfffffffffffffULL) ? M_FPNAN : M_FPINF;
}

int m_fpnorm(double v) {
  union { double d; unsigned long long u; } b;
  b.d = v;
  int e2 = (int)((b.u >> 52) & 0x7ff) - 1023;
  if (e2 == -1023) {  // subnormal: the place of its highest bit
    unsigned long long m = b.u & 0xfffffffffffffULL;
    e2 = -1023;
    while (!(m & (1ULL << 51))) {
      m <<= 1;
      --e2;
    }
  }
  // floor(e2 log10 2), exact over the whole range; one more when v reaches
  // the next power of ten (the test's own rounding can miss by one right
  // beside it, which m_fpround puts right).
  int e = (e2 * 78913) >> 18;
  int p = e + 1;
  long double t = p >= 0 ? (long double)v / pow10l(p) : (long double)v * pow10l(-p);
  return t >= 1 ? p : e;
}

m_fpdec m_fpround(double v, int sig, int place, int byplace) {
  int ex = m_fpnorm(v);
  m_fpdec r = {0, 0, ex};
  // ex starts at most one off and each round moves it toward the value's.
  for (int round = 0; round < 6; ++round) {
    int q = byplace ? (place > ex - (M_FPSIG - 1) ? place : ex - (M_FPSIG - 1)) : ex - sig + 1;
    if (q > ex) {
      // No digit of the value is kept: ex must be exact first.
      u64 f = floor_scaled(v, ex, false);
      if (f > 9) {
        ++ex;
        continue;
      }
      if (f < 1) {
        --ex;
        continue;
      }
      if (q > ex + 1) return {0, q, ex};
      u64 n = floor_scaled(v, q, true);  // 0 or 1
      return {n, q, n ? ex + 1 : ex};
    }
    u64 n = floor_scaled(v, q, true);
    u64 lo = POW10[ex - q], hi = lo * 10;
    r = {n, q, ex};
    if (n > hi) {
      ++ex;
      continue;
    }
    if (n < lo) {
      --ex;
      continue;
    }
    if (n == hi) return {lo, q + 1, ex + 1};  // carried into a new digit
    return r;
  }
  return r;
}

void m_fpdigits(unsigned long long n, int d, char *buf) {
  if (d > 9) {
    // n < 10^18 here (at most M_FPSIG + 1 digits): one divide of the 64-bit
    // number by 10^9 leaves a quotient in 32 bits.
    unsigned hi = (unsigned)(n >> 32), lo = (unsigned)n, quot, rem;
    __asm__("divl %4" : "=a"(quot), "=d"(rem) : "a"(lo), "d"(hi), "rm"(1000000000u));
    for (int i = 0; i < 9; ++i, rem /= 10) buf[d - 1 - i] = (char)('0' + rem % 10);
    d -= 9;
    n = quot;
  }
  unsigned x = (unsigned)n;
  for (int i = d - 1; i >= 0; --i, x /= 10) buf[i] = (char)('0' + x % 10);
}

char *m_ecvt(double v, int ndigit, int *decpt, int *neg) {
  *neg = v < 0;
  if (v < 0) v = -v;
  if (ndigit > M_FPMAX) ndigit = M_FPMAX;
  if (ndigit < 0) ndigit = 0;
  int k = 0;
  if (v == 0.0) {
    *decpt = 1;
  } else {
    k = ndigit < M_FPSIG ? ndigit : M_FPSIG;
    m_fpdec r = m_fpround(v, k, 0, 0);
    *decpt = r.e + 1;
    m_fpdigits(r.n, k, m_fpbuf);
  }
  for (int i = k; i < ndigit; ++i) m_fpbuf[i] = '0';
  m_fpbuf[ndigit] = 0;
  return m_fpbuf;
}

char *m_fcvt(double v, int ndec, int *decpt, int *neg) {
  *neg = v < 0;
  if (v < 0) v = -v;
  if (ndec < 0) ndec = 0;
  m_fpbuf[0] = 0;
  *decpt = 0;
  if (v == 0.0) return m_fpbuf;  // no digits: zero
  m_fpdec r = m_fpround(v, 0, -ndec, 1);
  if (r.n == 0) return m_fpbuf;  // below half a unit of the last decimal
  // n x 10^q with q >= -ndec: its digits, then zeros through ndec decimals.
  long count = (long)ndec + r.e + 1;
  if (count > M_FPMAX) count = M_FPMAX;
  int d = r.e - r.q + 1;
  if (d > count) d = (int)count;
  *decpt = r.e + 1;
  m_fpdigits(r.n, d, m_fpbuf);
  for (long i = d; i < count; ++i) m_fpbuf[i] = '0';
  m_fpbuf[count] = 0;
  return m_fpbuf;
}

}  // extern "C"
