// Private helpers of the paths area.
#ifndef ZEB_PATH_INT_H
#define ZEB_PATH_INT_H
#include <zeb/win32.h>
#include "../rt.h"

extern "C" {
extern unsigned short m_ctype[257];   // class bits of byte c at entry c + 1
extern unsigned char m_caseswap[256]; // the other-case letter of each letter
}

namespace path {
using names::hasdrive;
using names::isletter;
using names::issep;
using names::upper;
inline unsigned char lower(unsigned char c) { return (m_ctype[c + 1] & 0x02) ? m_caseswap[c] : c; }
// Lower-cases s in place when flags say the volume folds names, then turns
// every '\' into '/'.
inline char *fixwith(char *s, int flags) {
  for (char *p = s; *p; ++p) {
    if (flags & 0x80) *p = (char)lower((unsigned char)*p);
    if (*p == '\\') *p = '/';
  }
  return s;
}
// Respells comp (len bytes, the last component of name) as the directory
// stores it, when the stored name has the same letters.
void storedcase(const char *name, char *comp, size_t len);
}  // namespace path
#endif
