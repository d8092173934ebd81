// The float conversions' digits against a model of their rule, worked out
// here from each double's exact decimal expansion: at most 15 significant
// digits are taken from the value, rounded half up at the digit after the
// last one kept; further digits are '0'. A table of values whose double lies
// just beside a tie (and exact ties, which go up), then random values over
// the whole range in the f, e and g forms.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "check.h"

namespace {
typedef unsigned long long u64;

char out[2048];
const char *F(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsprintf(out, fmt, ap);
  va_end(ap);
  return out;
}

// The exact decimal expansion of a finite double other than zero: its
// digits without leading or trailing zeros, and the power of ten of the
// first digit.
struct Exact {
  char d[800];
  int n, e;
};

// m 2^e2 written in decimal: with e2 < 0 it is m 5^-e2 / 10^-e2, so the
// digits are those of the integer m 5^-e2 (or m 2^e2), found by repeated
// division by 10^9 of a number in 32-bit words.
void expand(double v, Exact &x) {
  union { double d; u64 u; } b;
  b.d = v < 0 ? -v : v;
  int ex = (int)(b.u >> 52) & 0x7ff;
  u64 m = b.u & 0xfffffffffffffULL;
  int e2 = -1074;
  if (ex) {
    m |= 1ULL << 52;
    e2 = ex - 1075;
  }
  static unsigned w[120];
  int n = 0;
  w[n++] = (unsigned)m;
  w[n++] = (unsigned)(m >> 32);
  auto mul = [&](unsigned f) {
    u64 c = 0;
    for (int i = 0; i < n; ++i) {
      c += (u64)w[i] * f;
      w[i] = (unsigned)c;
      c >>= 32;
    }
    if (c) w[n++] = (unsigned)c;
  };
  for (int k = e2; k < 0; ++k) mul(5);
  for (int k = 0; k < e2; ++k) mul(2);
  // Groups of nine digits, least significant first.
  static unsigned groups[100];
  int ng = 0;
  for (;;) {
    while (n && !w[n - 1]) --n;
    if (!n) break;
    u64 r = 0;
    for (int i = n - 1; i >= 0; --i) {
      r = r << 32 | w[i];
      w[i] = (unsigned)(r / 1000000000u);
      r %= 1000000000u;
    }
    groups[ng++] = (unsigned)r;
  }
  char all[900];
  int len = 0;
  for (int g = ng - 1; g >= 0; --g) {
    char t[10];
    unsigned r = groups[g];
    for (int i = 8; i >= 0; --i, r /= 10) t[i] = (char)('0' + r % 10);
    for (int i = 0; i < 9; ++i)
      if (len || t[i] != '0' || g == 0) all[len++] = t[i];
  }
  int lead = 0;
  while (lead < len - 1 && all[lead] == '0') ++lead;
  // The integer's digits stand for the value times 10^-e2 (or 1).
  int intdigits = len - lead;
  x.e = intdigits - 1 + (e2 < 0 ? e2 : 0);
  x.n = 0;
  for (int i = lead; i < len; ++i) x.d[x.n++] = all[i];
  while (x.n > 1 && x.d[x.n - 1] == '0') --x.n;
}

// The value rounded half up to k significant digits (k from 0, 15 at
// most): the k digits into r (for k 0, "1" when it rounds up to the next
// power, else nothing) and the power of ten of the result's first digit.
int round_sig(const Exact &x, int k, char *r, int *e) {
  *e = x.e;
  for (int i = 0; i < k; ++i) r[i] = i < x.n ? x.d[i] : '0';
  bool up = k < x.n && x.d[k] >= '5';
  if (k == 0) {
    if (!up) return 0;
    r[0] = '1';
    *e = x.e + 1;
    return 1;
  }
  if (up) {
    int i = k - 1;
    while (i >= 0 && r[i] == '9') r[i--] = '0';
    if (i >= 0) {
      r[i]++;
    } else {
      r[0] = '1';
      *e = x.e + 1;
    }
  }
  return k;
}

// What "%.<prec>f", "%.<prec>e" and "%.<prec>g" must give for v.
void model(double v, char conv, int prec, char *s) {
  char *o = s;
  if (v < 0) *o++ = '-';
  Exact x;
  char r[32];
  int e = 0, k = 0;
  if (v == 0) {
    x.n = 0;
    x.e = 0;
  } else {
    expand(v, x);
  }
  // digit i of the rounded value, '0' beyond the kept ones
  auto dig = [&](int i) { return i >= 0 && i < k ? r[i] : '0'; };
  auto fixed = [&](int decimals) {
    if (e >= 0 && k)
      for (int i = 0; i <= e; ++i) *o++ = dig(i);
    else
      *o++ = '0';
    if (decimals) {
      *o++ = '.';
      for (int j = 1; j <= decimals; ++j) *o++ = k ? dig(e + j) : '0';
    }
  };
  auto expo = [&](int digits) {
    *o++ = dig(0);
    if (digits > 1) {
      *o++ = '.';
      for (int i = 1; i < digits; ++i) *o++ = dig(i);
    }
    int ev = k ? e : 0;
    o += sprintf(o, "e%c%02d", ev < 0 ? '-' : '+', ev < 0 ? -ev : ev);
  };
  if (conv == 'f') {
    if (v != 0) {
      int want = prec + x.e + 1;
      if (want > 15) want = 15;
      if (want >= 0) k = round_sig(x, want, r, &e);
      if (k == 0) e = 0;
    }
    fixed(prec);
  } else if (conv == 'e') {
    if (v != 0) k = round_sig(x, prec + 1 < 15 ? prec + 1 : 15, r, &e);
    expo(prec + 1);
  } else {
    int p = prec > 0 ? prec : 1;
    if (v != 0) k = round_sig(x, p < 15 ? p : 15, r, &e);
    int n = k;
    int ev = k ? e : 0;
    if (ev < -5 || ev >= prec) {
      while (n > 1 && r[n - 1] == '0') --n;
      k = n;
      expo(n);
    } else {
      int keep = ev >= 0 ? ev + 1 : 0;
      while (n > keep && r[n - 1] == '0') --n;
      k = n;
      int decimals = n - ev - 1;
      fixed(decimals > 0 ? decimals : 0);
    }
  }
  *o = 0;
}

int failures;
void compare(double v, char conv, int prec) {
  char fmt[16], want[1200];
  sprintf(fmt, "%%.%d%c", prec, conv);
  model(v, conv, prec, want);
  F(fmt, v);
  if (strcmp(out, want) != 0 && failures++ < 20) {
    char what[80];
    union { double d; u64 u; } b;
    b.d = v;
    sprintf(what, "%s of the double %08lx%08lx", fmt, (unsigned long)(b.u >> 32), (unsigned long)b.u);
    check::fail_str(__FILE__, __LINE__, what, out, want);
  }
}

unsigned seed = 20261219;
unsigned rnd() {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}
}  // namespace

int main() {
  // Doubles beside a tie round by what they are; exact ties go up.
  static const struct { const char *fmt; double v; const char *want; } rows[] = {
    {"%.2f", 426.225, "426.23"},  // 426.22500000000002273...
    {"%.2f", 0.125, "0.13"},      // the tie itself
    {"%.2f", 2.675, "2.67"},      // 2.67499999999999982236...
    {"%.2f", 1.005, "1.00"},
    {"%.2f", 1.115, "1.11"},
    {"%.2f", 0.285, "0.28"},
    {"%.2f", 8.345, "8.35"},      // 8.34500000000000063948...
    {"%.2f", 0.045, "0.04"},
    {"%.3f", 1.0005, "1.000"},
    {"%.0f", 0.5, "1"},
    {"%.0f", 1.5, "2"},
    {"%.0f", 2.5, "3"},
    {"%.1f", -0.25, "-0.3"},
    {"%.0f", 1e23, "100000000000000000000000"},  // 9.99999999999999916e22: 15 digits
    {"%.16f", 0.1 + 0.2, "0.3000000000000000"},
    {"%8.2f", 426.225, "  426.23"},
    {"%.4e", 426.225, "4.2623e+02"},
    {"%.1e", 0.125, "1.3e-01"},
    {"%.2e", 2.675, "2.67e+00"},
    {"%.1e", 1.25, "1.3e+00"},
    {"%.0e", 9.5, "1e+01"},
    {"%.0e", 2.5e-7, "2e-07"},  // 2.49999999999999989e-7
    {"%.3e", 4.9406564584124654e-324, "4.941e-324"},
    {"%.14e", 1.7976931348623157e308, "1.79769313486232e+308"},
    {"%.3e", 1e23, "1.000e+23"},
    {"%.5g", 426.225, "426.23"},
    {"%.2g", 0.125, "0.13"},
    {"%.1g", 2.5, "3"},
    {"%.2g", 0.000125, "0.00013"},
    {"%.3g", 99.95, "100"},     // 99.9500000000000028...
    {"%.6g", 999999.5, "1e+06"},
  };
  for (auto &r : rows) {
    F(r.fmt, r.v);
    if (strcmp(out, r.want) != 0) check::fail_str(__FILE__, __LINE__, r.fmt, out, r.want);
  }
  // The model agrees with the table.
  for (auto &r : rows) {
    int prec = 0;
    char conv = 0;
    if (sscanf(r.fmt + (r.fmt[1] == '8' ? 2 : 1), ".%d", &prec) != 1) continue;
    conv = r.fmt[strlen(r.fmt) - 1];
    char want[1200];
    model(r.v, conv, prec, want);
    if (r.fmt[1] != '8' && strcmp(want, r.want) != 0)
      check::fail_str(__FILE__, __LINE__, "model", want, r.want);
  }

  // Random values: any bit pattern of a finite double, decimals with up to
  // six places (the values beside ties), binary fractions (exact ties),
  // integers around 2^53 and neighbours of powers of ten.
  static const char convs[3] = {'f', 'e', 'g'};
  for (int t = 0; t < 20000; ++t) {
    union { double d; u64 u; } b;
    double v;
    switch (t % 5) {
      case 0:
        do {
          b.u = (u64)rnd() << 40 ^ (u64)rnd() << 20 ^ rnd();
          b.u ^= (u64)(rnd() & 0xfff) << 52;
        } while (((b.u >> 52) & 0x7ff) == 0x7ff);
        v = b.d;
        break;
      case 1: {
        static const double scale[7] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};
        v = (double)(rnd() % 10000000) / scale[rnd() % 7];
        break;
      }
      case 2:
        v = (double)(rnd() % 100000) / (double)(1u << (rnd() % 12));
        break;
      case 3:
        v = 9007199254740992.0 + (double)(int)(rnd() % 2001) - 1000.0;
        break;
      default: {
        double p = 1;
        int k = (int)(rnd() % 40) - 20;
        for (int i = 0; i < (k < 0 ? -k : k); ++i) p = k < 0 ? p / 10 : p * 10;
        b.d = p;
        b.u += (int)(rnd() % 5) - 2;
        v = b.d;
        break;
      }
    }
    if (rnd() & 1) v = -v;
    char conv = convs[rnd() % 3];
    int prec = (int)(rnd() % 21);
    // f of the huge values writes hundreds of digits: keep those fewer.
    if (conv == 'f' && (v > 1e30 || v < -1e30) && rnd() % 8) conv = 'e';
    compare(v, conv, prec);
  }
  CHECK_EQ_INT(failures, 0);
  return CHECK_DONE();
}
