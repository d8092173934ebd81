// m_regmust: the literal that every match of an expression holds, for a
// caller that looks for it in bulk before matching.
#include <zeb/regex.h>

extern "C" const char *m_regmust(const regex_t *preg, unsigned *len, unsigned *key) {
  if (!preg || !(preg->cflags & M_REG_MUST) || !preg->must) return nullptr;
  const unsigned char *m = (const unsigned char *)preg->must;
  // a string node's characters (its length before them, the NUL and the
  // index of the least common one after) or a character node's one
  if (m[1]) {
    *len = m[-1];
    *key = m[*len + 1];
  } else {
    *len = 1;
    *key = 0;
  }
  return preg->must;
}
