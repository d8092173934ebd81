// Reals that have no source text (results of folding) are written with as
// many digits as strtod needs to give back the same double. The formatting
// engine keeps 15 significant digits, too few for that, so the digits come
// from the double's exact value, worked out in a big integer.
#include "oxlc.h"
#include <stdlib.h>
#include <string.h>

namespace {

// Little-endian base 2^32 number, big enough for 2^53 * 5^1074 or 2^1024.
struct Big {
  uint32_t w[90];
  int n;
  void mul_small(uint32_t m) {
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      uint64_t v = (uint64_t)w[i] * m + carry;
      w[i] = (uint32_t)v;
      carry = v >> 32;
    }
    if (carry) w[n++] = (uint32_t)carry;
  }
  void shift_left(int bits) {
    while (bits >= 32) {
      memmove(w + 1, w, (size_t)n * sizeof w[0]);
      w[0] = 0;
      ++n;
      bits -= 32;
    }
    if (bits) mul_small(1u << bits);
  }
  uint32_t div_small(uint32_t d) {  // returns the remainder
    uint64_t rem = 0;
    for (int i = n; i-- > 0;) {
      uint64_t v = (rem << 32) | w[i];
      w[i] = (uint32_t)(v / d);
      rem = v % d;
    }
    while (n > 0 && w[n - 1] == 0) --n;
    return (uint32_t)rem;
  }
};

// The decimal digits of |x| (no leading zeros) and the power of ten of the
// last one: |x| = digits * 10^exp10.
int exact_digits(double x, char *out, int *exp10) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  int be = (int)((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((1ULL << 52) - 1);
  if (be) m |= 1ULL << 52;
  else be = 1;
  int e = be - 1075;  // |x| = m * 2^e
  Big b;
  b.w[0] = (uint32_t)m;
  b.w[1] = (uint32_t)(m >> 32);
  b.n = b.w[1] ? 2 : (b.w[0] ? 1 : 0);
  *exp10 = 0;
  if (e >= 0) {
    b.shift_left(e);
  } else {
    // m / 2^k = m * 5^k / 10^k
    for (int k = -e; k > 0;) {
      int step = k < 13 ? k : 13;
      uint32_t p = 1;
      for (int i = 0; i < step; ++i) p *= 5;
      b.mul_small(p);
      k -= step;
    }
    *exp10 = e;
  }
  // base 10^9 chunks, least significant first
  char rev[800];
  int nd = 0;
  while (b.n > 0) {
    uint32_t r = b.div_small(1000000000u);
    for (int i = 0; i < 9; ++i) {
      rev[nd++] = (char)('0' + r % 10);
      r /= 10;
    }
  }
  while (nd > 1 && rev[nd - 1] == '0') --nd;
  for (int i = 0; i < nd; ++i) out[i] = rev[nd - 1 - i];
  out[nd] = 0;
  return nd;
}

// The digits rounded to p significant ones (half away from zero), in
// scientific form: sign, d.ddd, "e", exponent.
void scientific(bool neg, const char *digits, int nd, int exp10, int p, char *buf) {
  char d[24];
  int k = nd < p ? nd : p;
  memcpy(d, digits, (size_t)k);
  int e = exp10 + nd - 1;  // exponent of the first digit
  if (nd > p && digits[p] >= '5') {
    int i = k - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) ++d[i];
    else {
      memmove(d + 1, d, (size_t)k - 1);
      d[0] = '1';
      ++e;
    }
  }
  while (k > 1 && d[k - 1] == '0') --k;
  char *o = buf;
  if (neg) *o++ = '-';
  *o++ = d[0];
  if (k > 1) {
    *o++ = '.';
    memcpy(o, d + 1, (size_t)k - 1);
    o += k - 1;
  }
  sprintf(o, "e%d", e);
}

}  // namespace

char *real_text(double x, char *buf) {
  if (x != x || x - x != 0) {  // NaN and infinities: no exact text
    sprintf(buf, "%g", x);
    return buf;
  }
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  bool neg = bits >> 63;
  if (x == 0) {
    strcpy(buf, neg ? "-0" : "0");
    return buf;
  }
  char digits[800];
  int exp10;
  int nd = exact_digits(x, digits, &exp10);
  for (int p = 1; p <= 17; ++p) {
    scientific(neg, digits, nd, exp10, p, buf);
    double back = strtod(buf, nullptr);
    if (memcmp(&back, &x, sizeof x) == 0) return buf;
  }
  return buf;  // 17 correctly rounded digits
}
