// The locale's character classes as the regular-expression code sees them.
#include <ctype.h>
#include "regex_int.h"

namespace rx {
bool isword(unsigned c) { return c == '_' || (m_ctype[(c & 0xff) + 1] & (_M_ALPHA | _M_DIGIT)); }
bool isletter(unsigned c) { return m_ctype[(c & 0xff) + 1] & (_M_LOWER | _M_UPPER); }
unsigned otherCase(unsigned c) {
  unsigned o = m_caseswap[c & 0xff];
  return o ? o : c;
}
}  // namespace rx
