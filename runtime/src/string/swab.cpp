// Byte and halfword swapping.
#include <string.h>
#include <zeb/string.h>
#include "string_int.h"

extern "C" {

// Swaps the two bytes of each of n/2 pairs.
void swab(const void *from, void *to, int n) {
  const unsigned char *s = (const unsigned char *)from;
  unsigned char *d = (unsigned char *)to;
  for (; n >= 2; n -= 2, s += 2, d += 2) {
    unsigned char a = s[0], b = s[1];
    d[0] = b;
    d[1] = a;
  }
}

// Swaps the two 16-bit halves of each of n/4 32-bit words.
void m_swabw(const void *from, void *to, int n) {
  const unsigned char *s = (const unsigned char *)from;
  unsigned char *d = (unsigned char *)to;
  for (; n >= 4; n -= 4, s += 4, d += 4) {
    unsigned char a = s[0], b = s[1], c = s[2], e = s[3];
    d[0] = c;
    d[1] = e;
    d[2] = a;
    d[3] = b;
  }
}
}
