// strtod and atof: decimal numbers with the LC_NUMERIC decimal point.
#include <locale.h>
#include <stdlib.h>
#include <string.h>

namespace {
// Significant digits kept: 19 fit a 64-bit integer exactly; those after them
// move the scale (integer digits) or are dropped (fraction digits). The
// error of dropping them is below 1e-18 of the value, far under half a unit
// in the last place of a double.
enum { MAXDIGITS = 19 };

struct Digits {
  unsigned long long v = 0;
  int count = 0;
  bool done = false;  // the digits left are past the significant ones
  bool full() const { return done || count >= MAXDIGITS; }
  void add(int d) {
    if (count == 0 && d == 0) return;
    v = v * 10 + (unsigned)d;
    count++;
  }
};

// 10^0 to 10^27 are exact in the 64-bit significand of the x87 format.
const long double EXACT10[28] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// digits x 10^-k as the nearest double. The scaling runs in the x87's 64-bit
// precision (the system leaves the unit at 53 bits), so the few roundings on
// the way stay far below the double's last place and the one rounding to
// double decides; far beyond the range the result is infinity or zero.
__attribute__((noinline)) void scale(unsigned long long digits, int k, double *out) {
  unsigned short cw, wide;
  __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
  // Up to 2^53 and 10^22 both operands are exact doubles: one operation at
  // 53 bits rounds once, to the nearest double. (In the wide precision below
  // the quotient would be rounded twice, to 64 bits and then to 53, which
  // misses by one unit for about one plain decimal in 20,000.)
  static const double TEN[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (digits < (1ULL << 53) && k >= -22 && k <= 22) {
    unsigned short narrow = (unsigned short)((cw & ~0x300) | 0x200);
    __asm__ volatile("fldcw %0" : : "m"(narrow) : "memory");
    volatile double d = (double)digits;
    volatile double r = k > 0 ? d / TEN[k] : d * TEN[-k];
    *out = r;
    __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");
    return;
  }
  wide = (unsigned short)(cw | 0x300);
  __asm__ volatile("fldcw %0" : : "m"(wide) : "memory");
  long double v = (long double)digits;
  int n = k < 0 ? -k : k;
  if (n > 5000) n = 5000;
  long double p = 1;
  for (; n > 27; n -= 27) p *= EXACT10[27];
  p *= EXACT10[n];
  v = k > 0 ? v / p : v * p;
  volatile double r = (double)v;
  *out = r;
  __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");
}
}  // namespace

extern "C" double strtod(const char *s, char **end) {
  const char *p = s;
  while (*p == ' ' || *p == '\t') p++;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  const char *point = localeconv()->decimal_point;
  if (!point || !*point) point = ".";
  size_t plen = strlen(point);

  Digits dg;
  bool any = false, afterPoint = false;
  int frac = 0;      // fraction digits taken into the value
  int zeros = 0;     // zeros after the point not yet taken
  int dropped = 0;   // integer digits past MAXDIGITS: powers of ten
  for (;;) {
    if (*p >= '0' && *p <= '9') {
      int d = *p++ - '0';
      any = true;
      if (dg.full()) {
        if (!afterPoint && dropped < 100000) dropped++;
        continue;
      }
      if (afterPoint) {
        if (d == 0) {
          zeros++;
          continue;
        }
        if (dg.count && dg.count + zeros >= MAXDIGITS) {
          dg.done = true;
          continue;
        }
        for (; zeros; zeros--, frac++) dg.add(0);
        frac++;
      }
      dg.add(d);
    } else if (!afterPoint && strncmp(p, point, plen) == 0) {
      afterPoint = true;
      p += plen;
    } else {
      break;
    }
  }
  int ex = 0;
  if (any && (*p == 'e' || *p == 'E')) {
    const char *q = p + 1;
    bool eneg = false;
    if (*q == '+' || *q == '-') eneg = *q++ == '-';
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') {
        if (ex < 100000) ex = ex * 10 + (*q - '0');
        q++;
      }
      if (eneg) ex = -ex;
      p = q;
    }
  }
  if (end) *end = (char *)p;
  if (!any) return 0;
  double v = 0;
  if (dg.v) scale(dg.v, frac - ex - dropped, &v);
  return neg ? -v : v;
}

extern "C" double atof(const char *s) { return strtod(s, nullptr); }
