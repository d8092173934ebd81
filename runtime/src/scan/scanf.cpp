// The scanf engine. Its state is static (one stream, one character held
// back, the count of characters consumed), so it is not reentrant.
#include <stdlib.h>
#include "scan_int.h"

namespace {

FILE *in;
int held = -1;  // character held back, -1 when none
int consumed;   // characters taken from the input, for "%n"

// End of input is not counted here and back() ignores it, so consumed stays equal to the
// characters really used.
int next() {
  int c;
  if (held >= 0) {
    c = held;
    held = -1;
  } else {
    c = getc(in);
  }
  if (c != EOF) ++consumed;
  return c;
}

// Undoes one next(). There is a single slot, so a second call without a next() in between would
// lose a character.
void back(int c) {
  if (c != EOF) {
    held = c;
    --consumed;
  }
}

// The character returned is already taken from the input; a caller that does not use it must pass
// it to back().
int skipspace() {
  int c;
  do c = next(); while (c != EOF && isspace(c));
  return c;
}

// Reads an integer of the conversion; false when no digit came.
bool getint(int conv, int width, long *value) {
  // Room for a sign, at most 100 digits and the terminator.
  char buf[104];
  int bl = 0;
  int base = conv == 'o' ? 8 : conv == 'x' ? 16 : 10;
  int c = skipspace();
  bool neg = false;
  if (conv != 'u' && (c == '+' || c == '-')) {
    neg = c == '-';
    c = next();
  }
  if (neg) buf[bl++] = '-';
  // The width counts from here, so a sign is free: "%2d" on "-123" gives -12 and leaves the '3'.
  const int digits0 = bl;
  int limit = width > 0 && width < 100 ? width : 100;
  // The '0' is stored as a digit, so a lone "0" is a valid number. The 'x' is dropped and not
  // counted: "0x1F" becomes "01F" in base 16, which is 31.
  if (conv == 'i' && c == '0') {
    buf[bl++] = '0';
    c = next();
    if ((c == 'x' || c == 'X') && limit > 1) {
      base = 16;
      c = next();
    } else {
      base = 8;
    }
  }
  while (bl - digits0 < limit && c != EOF && scan::digitval(c, base) >= 0) {
    buf[bl++] = (char)c;
    c = next();
  }
  back(c);
  if (bl == digits0) return false;
  buf[bl] = 0;
  // strtol clamps values that do not fit a long. The other branch passes the digits without the
  // '-', which strtoul would answer with ERANGE, and negates afterwards: "%x" on "-1" stores
  // 0xFFFFFFFF.
  if (conv == 'd' || conv == 'i') {
    *value = strtol(buf, 0, base);
  } else {
    // Unsigned conversions take the full 32 bits.
    unsigned long u = strtoul(buf + digits0, 0, base);
    *value = (long)(neg ? 0UL - u : u);
  }
  return true;
}

}  // namespace

extern "C" int m_scanf(FILE *fp, const char *format, va_list ap) {
  const unsigned char *f = (const unsigned char *)format;
  int items = 0;
  in = fp;
  // Both are reset because the state outlives a call and may belong to another stream.
  held = -1;
  consumed = 0;
  for (;;) {
    int c = *f++;
    if (c == 0) break;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f') {
      back(skipspace());
      continue;
    }
    if (c != '%') {
      int ch = next();
      if (ch != c) {
        back(ch);
        break;
      }
      continue;
    }
    // A directive: '*', width, size, conversion, in that order. A token out
    // of order (or no token at all) abandons the directive: nothing is read
    // or assigned and the format goes on after that character.
    c = *f++;
    if (c == '%') {
      int ch = next();
      if (ch != '%') {
        back(ch);
        break;
      }
      continue;
    }
    bool suppress = false;
    if (c == '*') {
      suppress = true;
      c = *f++;
    }
    int width = 0;
    if (c >= '0' && c <= '9') {
      char *e;
      // f is already behind the first digit, hence f - 1: for "%12d" this reads 12 and leaves e at
      // the 'd'.
      width = (int)strtol((const char *)f - 1, &e, 10);  // LONG_MAX when too long
      f = (const unsigned char *)e;
      c = *f++;
    }
    int size = 0;
    if (c == 'h' || c == 'l') {
      size = c;
      c = *f++;
    }
    // The format ended inside a directive; going on would read past its terminator.
    if (c == 0) break;
    // A break inside the switch leaves only the switch, so a failed conversion clears ok to end
    // the outer loop.
    bool ok = true;
    switch (c) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x': {
        long v;
        if (!(ok = getint(c, width, &v))) break;
        if (!suppress) {
          if (size == 'h') *va_arg(ap, short *) = (short)v;
          else *va_arg(ap, long *) = v;
          ++items;
        }
        break;
      }
      case 's':
      case 'S': {
        int ch = skipspace();
        if (ch == EOF) {
          ok = false;
          break;
        }
        // A null p also marks suppression below: nothing is stored or counted.
        char *p = suppress ? 0 : va_arg(ap, char *);
        int n = 0;
        // The width leaves out the terminator: "%3s" needs four bytes, and on "abcdef" it stores
        // "abc" and hands back the 'd'.
        while (ch != EOF && !isspace(ch) && (width == 0 || n < width)) {
          if (p) *p++ = (char)ch;
          ++n;
          ch = next();
        }
        back(ch);
        if (p) {
          *p = 0;
          ++items;
        }
        break;
      }
      case 'c': {
        int want = width ? width : 1;
        int ch = next();
        if (ch == EOF) {
          ok = false;
          break;
        }
        char *p = suppress ? 0 : va_arg(ap, char *);
        // White space is kept and no terminator is written. Input that ends early still counts as
        // an item.
        for (int n = 0;;) {
          if (p) *p++ = (char)ch;
          if (++n == want) break;
          ch = next();
          if (ch == EOF) break;
        }
        if (p) ++items;
        break;
      }
      case '[': {
        bool negate = *f == '^';
        if (negate) ++f;
        int lo = -1, hi = -1;
        const unsigned char *list = f, *listend;
        // Only a set that is exactly one range, such as "[a-z]", is taken as a range; in a longer
        // set '-' stands for itself. The tests run left to right, so none reads past the
        // terminator.
        if (f[0] && f[1] == '-' && f[2] && f[2] != ']' && f[3] == ']') {
          lo = f[0];
          hi = f[2];
          f += 4;
          list = listend = 0;
        } else {
          listend = f;
          while (*listend && *listend != ']') ++listend;
          if (!*listend) {  // no closing ']'
            ok = false;
            break;
          }
          f = listend + 1;
        }
        char *p = suppress ? 0 : va_arg(ap, char *);
        int n = 0;
        int ch = next();
        while (ch != EOF && (width == 0 || n < width)) {
          bool hit;
          if (lo >= 0) {
            hit = ch >= lo && ch <= hi;
          } else {
            hit = false;
            for (const unsigned char *q = list; q < listend; ++q)
              if (*q == ch) {
                hit = true;
                break;
              }
          }
          if (hit == negate) break;
          if (p) *p++ = (char)ch;
          ++n;
          ch = next();
        }
        back(ch);
        if (n == 0) {
          ok = false;
          break;
        }
        if (p) {
          *p = 0;
          ++items;
        }
        break;
      }
      case 'n':
        // A character held back is already subtracted from consumed. The store does not count as
        // an item.
        if (!suppress) {
          if (size == 'h') *va_arg(ap, short *) = (short)consumed;
          else *va_arg(ap, int *) = consumed;
        }
        break;
      case 'f':
      case 'e':
      case 'g':
        // No floating point here: nothing is read and no argument taken.
        if (!suppress) ++items;
        break;
      default:
        break;  // abandoned
    }
    if (!ok) break;
  }
  // Gives the character read ahead back to the stream, so the next read from it starts there.
  if (held >= 0) {
    ungetc(held, fp);
    held = -1;
  }
  return items ? items : -1;
}
