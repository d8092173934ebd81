// m_printable: a character as a report can show it.
#include <ctype.h>
#include <locale.h>
#include <zeb/locale.h>

extern "C" const char *m_printable(int c) {
  static char buf[12];
  static const char hex[] = "0123456789abcdef";
  char *p = buf;
  if (c >= 0 && c <= 255 && (m_ctype[c + 1] & _M_PRINT)) {
    *p++ = (char)c;
  } else if (c == 127) {
    *p++ = '^';
    *p++ = '?';
  } else if (c >= 0 && c < 32) {
    *p++ = '^';
    *p++ = (char)('@' + c);
  } else if (c >= 0 && c <= 255) {
    *p++ = '\\';
    *p++ = (char)('0' + (c >> 6));
    *p++ = (char)('0' + ((c >> 3) & 7));
    *p++ = (char)('0' + (c & 7));
  } else {
    // Not a byte (EOF): its value in hexadecimal.
    unsigned u = (unsigned)c;
    *p++ = '\\';
    *p++ = 'x';
    int shift = 28;
    while (shift > 0 && !(u >> shift)) shift -= 4;
    for (; shift >= 0; shift -= 4) *p++ = hex[(u >> shift) & 15];
  }
  *p = 0;
  return buf;
}
