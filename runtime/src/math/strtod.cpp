// strtod and atof: decimal numbers with the LC_NUMERIC decimal point.
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {
const double SCALE[24] = {1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,
                          1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16,
                          1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24};
const double POWER[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Significant digits beyond this many cannot change the double; the rest of
// a longer run of digits only moves the scale (and would make the value
// overflow on the way).
enum { MAXDIGITS = 40 };

// The digits so far: the first nine in an integer, then in a double.
// Leading zeros are not counted.
struct Digits {
  unsigned long iv = 0;
  double dv = 0;
  int count = 0;
  bool done = false;  // the digits left are past the significant ones
  bool full() const { return done || count >= MAXDIGITS; }
  void add(int d) {
    if (count == 0 && d == 0) return;
    if (count < 9) {
      iv = iv * 10 + (unsigned)d;
    } else {
      if (count == 9) dv = (double)iv;
      dv = dv * 10 + d;
    }
    count++;
  }
  double value() const { return count > 9 ? dv : (double)iv; }
};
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
  double v = dg.value();
  int k = frac - ex - dropped;
  if (v != 0 && v <= 9007199254740992.0 && k >= -22 && k <= 22) {
    // the digits are exact and so is 10^|k|: one rounding gives the nearest
    // double (multiplying by the inexact 1e-k would not: 0.3 would come out
    // as 0.30000000000000004)
    if (k > 0)
      v /= POWER[k];
    else if (k < 0)
      v *= POWER[-k];
  } else if (v != 0) {
    // far from 1, scale in steps so that no power of ten is denormal or
    // infinite on the way
    for (; k > 300; k -= 100) v *= 1e-100;
    for (; k < -300; k += 100) v *= 1e100;
    if (k >= 1 && k <= 24)
      v *= SCALE[k - 1];
    else if (k > 24)
      v /= pow(10, k);
    else if (k != 0)
      v *= pow(10, -k);
  }
  return neg ? -v : v;
}

extern "C" double atof(const char *s) { return strtod(s, nullptr); }
