// The float engine's e, E, f, g and G conversions.
#include <locale.h>
#include "format_int.h"

namespace {

using fmt::put;

struct Digits {
  const char *d;
  int n;
  // Digit i of the value; places outside the generated digits are '0'.
  int at(long i) const { return (i >= 0 && i < n) ? d[i] : '0'; }
};

int decimalpoint() {
  struct lconv *lc = localeconv();
  int c = lc && lc->decimal_point ? (unsigned char)lc->decimal_point[0] : 0;
  return c ? c : '.';
}

// sign, first digit, point and rem more digits, letter, exponent.
void put_e(FILE *fp, const fmt::Directive &s, int sign, const Digits &dg, int rem, int letter, int exp) {
  int point = rem > 0;
  int blanks = s.width - (sign != 0) - 1 - point - rem - 4;
  if (!(s.flags & fmt::MINUS)) m_putblanks(blanks, fp);
  if (sign) put(sign, fp);
  put(dg.at(0), fp);
  if (point) {
    put(decimalpoint(), fp);
    for (int i = 1; i <= rem; ++i) put(dg.at(i), fp);
  }
  put(letter, fp);
  put(exp < 0 ? '-' : '+', fp);
  unsigned m = exp < 0 ? -exp : exp;
  if (m >= 100) put('0' + m / 100, fp);
  put('0' + m / 10 % 10, fp);
  put('0' + m % 10, fp);
  if (s.flags & fmt::MINUS) m_putblanks(blanks, fp);
}

// sign, integer part ("0" when the point comes first), point and prec
// decimals; digit i of dg stands just before the point when i = decpt - 1.
void put_f(FILE *fp, const fmt::Directive &s, int sign, const Digits &dg, int decpt, int prec) {
  long intlen = decpt > 0 ? decpt : 1;
  long len = (sign != 0) + intlen + (prec ? 1 + prec : 0);
  long pad = s.width - len;
  bool zero = (s.flags & fmt::ZERO) != 0;
  if (!zero && !(s.flags & fmt::MINUS)) m_putblanks((int)pad, fp);
  if (sign) put(sign, fp);
  if (zero) m_putzeros((int)pad, fp);
  if (decpt > 0) {
    for (long i = 0; i < decpt; ++i) put(dg.at(i), fp);
  } else {
    put('0', fp);
  }
  if (prec) {
    put(decimalpoint(), fp);
    for (long j = 0; j < prec; ++j) put(dg.at((long)decpt + j), fp);
  }
  if (!zero && (s.flags & fmt::MINUS)) m_putblanks((int)pad, fp);
}

}  // namespace

extern "C" void m_fpspecial(FILE *fp, double v, int flags, int width) {
  union { double d; unsigned long long u; } b;
  b.d = v;
  bool neg = (b.u >> 63) != 0;
  int sign = fmt::signchar(neg, flags);
  const char *text = m_fpclass(v) == M_FPINF ? "Inf" : "NaN";
  int blanks = width - 3 - (sign != 0);
  if (!(flags & fmt::MINUS)) m_putblanks(blanks, fp);
  if (sign) put(sign, fp);
  for (; *text; ++text) put(*text, fp);
  if (flags & fmt::MINUS) m_putblanks(blanks, fp);
}

namespace fmt {

void putfloat(FILE *fp, const Directive &s, double v) {
  if (m_fpclass(v) != M_FPFINITE) {
    m_fpspecial(fp, v, s.flags, s.width);
    return;
  }
  int prec = s.prec < 0 ? 6 : s.prec;
  int decpt, neg;
  switch (s.conv) {
    case 'e':
    case 'E': {
      long nd = (long)prec + 1;
      const char *d = m_ecvt(v, nd > M_FPMAX ? M_FPMAX : (int)nd, &decpt, &neg);
      Digits dg{d, (int)strlen(d)};
      put_e(fp, s, signchar(neg, s.flags), dg, prec, s.conv, v == 0.0 ? 0 : decpt - 1);
      break;
    }
    case 'f': {
      const char *d = m_fcvt(v, prec, &decpt, &neg);
      Digits dg{d, (int)strlen(d)};
      if (dg.n == 0) decpt = 1;  // no digits: zero
      put_f(fp, s, signchar(neg, s.flags), dg, decpt, prec);
      break;
    }
    default: {  // g, G
      // The precision is used as it is (0 stays 0) in the choice of form;
      // the digit before the point is always produced.
      const char *d = m_ecvt(v, prec > 0 ? prec : 1, &decpt, &neg);
      int n = (int)strlen(d);
      int x = v == 0.0 ? 0 : decpt - 1;
      int sign = signchar(neg, s.flags);
      if (x < -5 || x >= prec) {
        while (n > 1 && d[n - 1] == '0') --n;
        Digits dg{d, n};
        put_e(fp, s, sign, dg, n - 1, s.conv == 'G' ? 'E' : 'e', x);
      } else {
        int keep = decpt > 0 ? decpt : 0;
        while (n > keep && d[n - 1] == '0') --n;
        Digits dg{d, n};
        int fprec = n - decpt;
        put_f(fp, s, sign, dg, decpt, fprec > 0 ? fprec : 0);
      }
      break;
    }
  }
}

}  // namespace fmt
