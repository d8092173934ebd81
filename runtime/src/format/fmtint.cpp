// The engines' shared state and their integer, character and string
// conversions.
#include "format_int.h"

extern "C" {

int m_fmtcount;
// Eleven octal digits hold the largest 32-bit value (37777777777). No NUL is stored, so readers
// need the count from m_ultoa.
char m_fmtdigits[12];

static const char digitchars[] = "0123456789abcdef";

// The loops test v after storing a digit, so 0 still yields one digit.
int m_ultoa(unsigned long v, int base) {
  char *p = m_fmtdigits;
  // Constant divisors let the compiler avoid a division per digit.
  switch (base) {
    case 16:
      do { *p++ = digitchars[v & 15]; v >>= 4; } while (v);
      break;
    case 8:
      do { *p++ = digitchars[v & 7]; v >>= 3; } while (v);
      break;
    default:
      do { *p++ = digitchars[v % 10]; v /= 10; } while (v);
      break;
  }
  return (int)(p - m_fmtdigits);
}

// A negative n writes nothing; putint and putstr rely on this and pass differences unchecked.
void m_putblanks(int n, FILE *fp) {
  while (n-- > 0) fmt::put(' ', fp);
}

void m_putzeros(int n, FILE *fp) {
  while (n-- > 0) fmt::put('0', fp);
}

void m_putdec(int v, FILE *fp) {
  unsigned long u = (unsigned long)v;
  if (v < 0) {
    fmt::put('-', fp);
    // Negated as unsigned because -v would overflow for -2147483648; this gives 2147483648.
    u = 0UL - u;
  }
  int n = m_ultoa(u, 10);
  while (n > 0) fmt::put(m_fmtdigits[--n], fp);
}

}  // extern "C"

namespace fmt {

void putint(FILE *fp, const Directive &s, unsigned long v, bool neg) {
  char prefix[2];
  int pl = 0;
  int prec = s.prec;
  int base = 10;
  switch (s.conv) {
    case 'd':
    case 'i':
      if (neg || (v != 0 && (s.flags & (PLUS | SPACE)))) prefix[pl++] = (char)signchar(neg, s.flags);
      break;
    case 'o':
      base = 8;
      if ((s.flags & ALT) && v != 0) {
        prefix[pl++] = '0';
        if (prec >= 0) prec += 1;
      }
      break;
    case 'x':
    case 'X':
    case 'p':
      base = 16;
      if ((s.flags & ALT) && v != 0) {
        prefix[pl++] = '0';
        prefix[pl++] = s.conv == 'X' ? 'X' : 'x';
        // The zeros computed below subtract the prefix as well, so it is added here: "%#.4x" of
        // 255 has prec 6, two digits and two prefix characters, hence two zeros and 0x00ff.
        if (prec >= 0) prec += 2;
      }
      break;
  }
  int nd = m_ultoa(v, base);
  int width = s.width < 0 ? nd : s.width;
  // Without a precision, the ZERO flag turns the whole width into one: "%05i" of -42 gives prec 5,
  // less two digits and the sign, so two zeros and -0042.
  if (prec < 0) prec = (s.flags & ZERO) ? width : 0;
  int zeros = prec - nd - pl;
  int body = prec > nd + pl ? prec : nd + pl;
  int blanks = width - body;
  if (!(s.flags & MINUS)) m_putblanks(blanks, fp);
  for (int i = 0; i < pl; ++i) put(prefix[i], fp);
  m_putzeros(zeros, fp);
  bool upper = s.conv == 'X';  // through the locale's case table
  while (nd > 0) {
    int c = m_fmtdigits[--nd];
    put(upper ? toupper(c) : c, fp);
  }
  if (s.flags & MINUS) m_putblanks(blanks, fp);
}

void putstr(FILE *fp, const Directive &s, const char *str, int len) {
  int pad = s.width - len;
  if (!(s.flags & MINUS)) {
    if (s.flags & ZERO) m_putzeros(pad, fp);
    else m_putblanks(pad, fp);
  }
  // The cast hands put a value from 0 to 255 even where char is signed.
  for (int i = 0; i < len; ++i) put((unsigned char)str[i], fp);
  if (s.flags & MINUS) m_putblanks(pad, fp);
}

}  // namespace fmt
