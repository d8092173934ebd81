// Byte-order collation for the pattern matchers: every byte is one
// collating element, ranges run in byte order, an equivalence class is the
// element alone. Sets are bitmaps of M_COLLMAX bits.
#include <ctype.h>
#include <string.h>
#include <zeb/locale.h>
#include "locale_int.h"

namespace {
void add(unsigned char *set, int e) { set[e >> 3] |= (unsigned char)(1u << (e & 7)); }

struct ClassName {
  const char *name;
  unsigned short bits;
};
const ClassName classes[] = {
    {"alpha", _M_ALPHA}, {"upper", _M_UPPER}, {"lower", _M_LOWER}, {"digit", _M_DIGIT},
    {"xdigit", _M_DIGIT | _M_XLETT}, {"alnum", _M_ALPHA | _M_DIGIT}, {"space", _M_SPACE},
    {"blank", _M_BLANK}, {"punct", _M_PUNCT}, {"print", _M_PRINT}, {"graph", _M_GRAPH},
    {"cntrl", _M_CNTRL},
};
}  // namespace

extern "C" {
int m_collmax(void) { return M_COLLMAX; }

int m_collnext(int elem) {
  if (elem < 0) return 0;
  return elem + 1 < M_COLLMAX ? elem + 1 : -1;
}

int m_collelem(const char *name, size_t len) {
  return name && len == 1 ? (unsigned char)name[0] : -1;
}

int m_collrange(int from, int to, unsigned char *set) {
  if (from < 0 || to >= M_COLLMAX || from > to) return 0;
  for (int e = from; e <= to; e++) add(set, e);
  return to - from + 1;
}

int m_collequiv(int elem, unsigned char *set) {
  if (elem < 0 || elem >= M_COLLMAX) return 0;
  add(set, elem);
  return 1;
}

int m_classlist(const char *name, size_t len, unsigned char *set) {
  for (const ClassName &c : classes) {
    if (strlen(c.name) != len || memcmp(c.name, name, len) != 0) continue;
    int count = 0;
    for (int e = 0; e < M_COLLMAX; e++)
      if (m_ctype[e + 1] & c.bits) {
        add(set, e);
        count++;
      }
    return count;
  }
  return -1;
}
}
