// Private parts of the two printf engines: the shared character count, the
// integer and padding helpers, and the directive loop that both engines are
// built from (the float engine adds the e, f and g conversions).
#ifndef ZEB_FORMAT_INT_H
#define ZEB_FORMAT_INT_H
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

extern "C" {
// Characters written since the running engine started; "%n" stores it.
extern int m_fmtcount;
// Integer digits, least significant first (m_ultoa fills it).
extern char m_fmtdigits[];
// Converts v in base 8, 10 or 16 into m_fmtdigits; returns the digit count.
int m_ultoa(unsigned long v, int base);
void m_putblanks(int n, FILE *fp);
void m_putzeros(int n, FILE *fp);
// The "%d" fast path: v in decimal, a leading '-' when negative.
void m_putdec(int v, FILE *fp);
}

namespace fmt {

enum : int { MINUS = 0x01, PLUS = 0x02, SPACE = 0x04, ALT = 0x08, ZERO = 0x10 };

// The state of one directive.
struct Directive {
  int flags;
  int width;  // -1: none
  int prec;   // -1: none
  int conv;   // the conversion letter
};

// Every character goes through putc and is counted, stored or not (a full
// string stream keeps nothing beyond its limit).
inline void put(int c, FILE *fp) {
  ++m_fmtcount;
  putc(c, fp);
}

// The sign character a value gets under the flags ('\0' for none).
inline int signchar(bool neg, int flags) {
  if (neg) return '-';
  if (flags & SPACE) return ' ';
  if (flags & PLUS) return '+';
  return 0;
}

// c, C, s, S, d, i, u, o, x, X, p (the shared conversions).
void putint(FILE *fp, const Directive &s, unsigned long v, bool neg);
void putstr(FILE *fp, const Directive &s, const char *str, int len);

// The float conversions e, E, f, g, G of the float engine.
void putfloat(FILE *fp, const Directive &s, double v);

// Whether n more characters can still be counted in the int result.
inline bool fits(long long n) { return n <= 2147483647LL - m_fmtcount; }
inline long long atleast(long long a, long long b) { return a > b ? a : b; }

// The directive loop. Float selects the engine: without it the float
// conversions write "NO FLOATS" and leave the double on the argument list.
// A directive whose output could not be counted in an int fails the call
// with -1 before it writes anything.
template <bool Float>
int engine(FILE *fp, const char *fmt, va_list ap) {
  const unsigned char *f = (const unsigned char *)fmt;
  m_fmtcount = 0;
  for (;;) {
    int c = *f++;
    if (c != '%') {
      if (c == 0) break;
      put(c, fp);
      continue;
    }
    c = *f++;
    if (c == 'd') {  // the fast path
      m_putdec(va_arg(ap, int), fp);
      continue;
    }
    Directive s{0, -1, -1, 0};
    for (;; c = *f++) {
      if (c == ' ') s.flags |= SPACE;
      else if (c == '#') s.flags |= ALT;
      else if (c == '+') s.flags |= PLUS;
      else if (c == '-') s.flags |= MINUS;
      else if (c == '0') s.flags |= ZERO;
      else break;
    }
    if (c == '*') {
      int w = va_arg(ap, int);
      if (w < 0) {  // a negative width from the list means '-'
        if (w == -2147483647 - 1) return -1;   // 2^31 blanks cannot be counted
        s.flags |= MINUS;
        w = -w;
      }
      s.width = w;
      c = *f++;
    } else if (c >= '0' && c <= '9') {
      int w = 0;
      do {
        if (w < 100000000) w = w * 10 + (c - '0');
        c = *f++;
      } while (c >= '0' && c <= '9');
      s.width = w;
    }
    if (c == '.') {
      c = *f++;
      if (c == '*') {
        int p = va_arg(ap, int);
        s.prec = p < 0 ? -1 : p;
        c = *f++;
      } else {
        int p = 0;
        while (c >= '0' && c <= '9') {
          if (p < 100000000) p = p * 10 + (c - '0');
          c = *f++;
        }
        s.prec = p;
      }
    }
    while (c == 'l' || c == 'L' || c == 'h') c = *f++;  // all 32 bits
    s.conv = c;
    switch (c) {
      case 0:
        return m_fmtcount;  // '%' at the end of the format
      case 'c':
      case 'C': {
        char ch = (char)va_arg(ap, int);
        if (!fits(atleast(s.width, 1))) return -1;
        putstr(fp, s, &ch, 1);
        break;
      }
      case 's':
      case 'S': {
        const char *str = va_arg(ap, const char *);
        if (!str) str = "(null)";
        int len = s.prec >= 0 ? (int)strnlen(str, (unsigned)s.prec) : (int)strlen(str);
        if (!fits(atleast(s.width, len))) return -1;
        putstr(fp, s, str, len);
        break;
      }
      case 'd':
      case 'i': {
        long v = va_arg(ap, long);
        if (!fits(atleast(s.width, atleast(s.prec + 2LL, 13)))) return -1;
        putint(fp, s, v < 0 ? 0UL - (unsigned long)v : (unsigned long)v, v < 0);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p':
        if (!fits(atleast(s.width, atleast(s.prec + 2LL, 13)))) return -1;
        putint(fp, s, va_arg(ap, unsigned long), false);
        break;
      case 'n':
        *va_arg(ap, int *) = m_fmtcount;
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        if constexpr (Float) {
          // At most 309 digits before the point, the point, the precision's
          // digits and a sign or an exponent.
          if (!fits(atleast(s.width, (s.prec < 0 ? 6 : s.prec) + 320LL))) return -1;
          putfloat(fp, s, va_arg(ap, double));
        } else {
          for (const char *t = "NO FLOATS"; *t; ++t) put(*t, fp);
        }
        break;
      default:
        put(c, fp);  // "%%" writes one '%', "%q" a q
        break;
    }
  }
  return m_fmtcount;
}

}  // namespace fmt

// Private declarations of the float engine's digit generation.

#define M_FPMAX 306  // most digits ever produced
#define M_FPSIG 15   // most significant digits taken from the value

enum { M_FPFINITE = 0, M_FPINF = 1, M_FPNAN = 2 };

extern "C" {
// The float digit buffer that m_ecvt and m_fcvt return.
extern char m_fpbuf[M_FPMAX + 1];
// M_FPFINITE, M_FPINF or M_FPNAN.
int m_fpclass(double v);
// Scales v (> 0, finite) into [1, 10); *exp receives the power of ten.
double m_fpnorm(double v, int *exp);
// Adds half a unit of the digit n places after the first (n from -1; past
// the digits taken from the value the last of those is rounded).
double m_fpround(double v, int n);
// The first n digits of v (in [1, 10)) into buf, NUL-terminated.
int m_fpdigits(double v, int n, char *buf);
// ndigit significant digits of |v|; *decpt is the place of the decimal
// point (digits before it), *neg whether v is negative.
char *m_ecvt(double v, int ndigit, int *decpt, int *neg);
// The digits of |v| through ndec decimals (none when it rounds to zero).
char *m_fcvt(double v, int ndec, int *decpt, int *neg);
// Writes an infinity or NaN as "Inf" or "NaN" with its sign, padded.
void m_fpspecial(FILE *fp, double v, int flags, int width);
}
#endif
