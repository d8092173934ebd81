// File-name pattern matching: '*', '?', bracket expressions with ranges,
// classes, equivalence classes and collating elements, '\' escapes. Case is
// ignored unless DUALCASE is set. Bracket sets come from the locale's
// collation primitives.
#include <ctype.h>
#include <fnmatch.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/locale.h>

namespace {
enum { MATCH = 0, NOMATCH = 1, BAD = 2, END = 3 };

struct Ctx {
  int flags;
  const unsigned char *start;
};

inline unsigned fold(const Ctx &c, unsigned ch) {
  return ((c.flags & FNM_CASEFOLD) && (m_ctype[ch + 1] & _M_UPPER)) ? m_caseswap[ch] : ch;
}

inline bool inset(const unsigned char *set, unsigned e) { return e < M_COLLMAX && (set[e >> 3] >> (e & 7)) & 1; }

// The text of a "[x" ... "x]" term at p (p[0] '[', p[1] the delimiter); sets
// len and returns the position of the closing pair, or 0 when it is missing.
const unsigned char *term(const unsigned char *p, size_t &len) {
  unsigned char d = p[1];
  const unsigned char *q = p + 2;
  while (*q && !(q[0] == d && q[1] == ']')) ++q;
  if (!*q) return 0;
  len = (size_t)(q - p - 2);
  return q;
}

// One end of a range or a single element: a character, an escaped character
// or a collating element [.x.]. Returns the element, -1 when the pattern is bad.
int endpoint(const Ctx &c, const unsigned char *&p) {
  if (p[0] == '[' && p[1] == '.') {
    size_t n;
    const unsigned char *q = term(p, n);
    if (!q) return -1;
    int e = m_collelem((const char *)p + 2, n);
    if (e < 0) return -1;
    p = q + 2;
    return e;
  }
  if (p[0] == '\\' && !(c.flags & FNM_NOESCAPE) && p[1]) {
    p += 2;
    return p[-1];
  }
  if (!*p) return -1;
  return *p++;
}

// Bracket expression at p (just after '['); sets p behind the closing ']'.
int bracket(const Ctx &c, const unsigned char *&p, unsigned ch) {
  unsigned char set[M_COLLMAX / 8];
  memset(set, 0, sizeof set);
  bool neg = false;
  if (*p == '!') {
    neg = true;
    ++p;
  }
  for (bool first = true;; first = false) {
    if (!*p) return BAD;
    if (*p == ']' && !first) {
      ++p;
      break;
    }
    if (p[0] == '[' && (p[1] == ':' || p[1] == '=')) {
      size_t n;
      const unsigned char *q = term(p, n);
      if (!q) return BAD;
      if (p[1] == ':') {
        if (m_classlist((const char *)p + 2, n, set) < 0) return BAD;
      } else {
        int e = m_collelem((const char *)p + 2, n);
        if (e < 0) return BAD;
        m_collequiv(e, set);
      }
      p = q + 2;
      continue;
    }
    int lo = endpoint(c, p);
    if (lo < 0) return BAD;
    if (p[0] == '-' && p[1] && p[1] != ']') {
      ++p;
      if (p[0] == '[' && (p[1] == ':' || p[1] == '=')) return BAD;
      int hi = endpoint(c, p);
      if (hi < 0) return BAD;
      m_collrange(lo, hi, set);
      continue;
    }
    if (lo < M_COLLMAX) set[lo >> 3] |= (unsigned char)(1 << (lo & 7));
  }
  bool hit = inset(set, ch);
  // Without case, a letter matches when either of its cases is in the set.
  if (!hit && (c.flags & FNM_CASEFOLD) && (m_ctype[ch + 1] & (_M_UPPER | _M_LOWER)))
    hit = inset(set, m_caseswap[ch]);
  return hit != neg ? MATCH : NOMATCH;
}

inline bool leadingdot(const Ctx &c, const unsigned char *s) {
  if (!(c.flags & FNM_PERIOD) || *s != '.') return false;
  return s == c.start || ((c.flags & FNM_PATHNAME) && s[-1] == '/');
}

// One pattern element other than '*' at p against the character at s: on a
// match both move on. END: the string ran out while the pattern still wants a
// character.
int element(const Ctx &c, const unsigned char *&p, const unsigned char *&s) {
  unsigned pc = *p;
  switch (pc) {
  case '?':
    if (!*s) return END;
    if ((c.flags & FNM_PATHNAME) && *s == '/') return NOMATCH;
    if (leadingdot(c, s)) return NOMATCH;
    ++p;
    break;
  case '[': {
    const unsigned char *q = p + 1;
    int r = bracket(c, q, *s);
    if (r == BAD) return BAD;
    if (!*s) return END;
    if ((c.flags & FNM_PATHNAME) && *s == '/') return NOMATCH;
    if (leadingdot(c, s)) return NOMATCH;
    if (r != MATCH) return NOMATCH;
    p = q;
    break;
  }
  case '\\':
    if (!(c.flags & FNM_NOESCAPE)) {
      pc = p[1];
      if (!pc) return NOMATCH;
      ++p;
    }
    [[fallthrough]];
  default:
    if (!*s) return END;
    if (fold(c, pc) != fold(c, *s)) return NOMATCH;
    ++p;
    break;
  }
  ++s;
  return MATCH;
}

// Without recursion, so that no pattern can exhaust the stack: only the
// latest '*' is ever taken back (made to cover one more character). An
// earlier '*' covering more could only shift text that the latest one can
// cover as well; with FNM_PATHNAME neither can cover a '/', and what lies
// between them is tied to the same '/' of the string.
int match(const Ctx &c, const unsigned char *p, const unsigned char *s) {
  const unsigned char *starp = 0, *stars = 0;   // after the latest '*'; where it ends now
  for (;;) {
    int r;
    if (!*p) {
      if (!*s) return MATCH;
      r = NOMATCH;
    } else if (*p == '*') {
      if (leadingdot(c, s)) {
        r = NOMATCH;
      } else {
        while (*p == '*') ++p;
        if (!*p) return ((c.flags & FNM_PATHNAME) && strchr((const char *)s, '/')) ? NOMATCH : MATCH;
        starp = p;
        stars = s;
        continue;
      }
    } else {
      r = element(c, p, s);
      if (r == MATCH) continue;
      if (r == BAD) return BAD;
    }
    // The text after the latest '*' holds no other '*': when it ran out of
    // string here, it runs out from every later start too.
    if (r == END || !starp) return NOMATCH;
    if (!*stars || ((c.flags & FNM_PATHNAME) && *stars == '/')) return NOMATCH;
    p = starp;
    s = ++stars;
  }
}
}  // namespace

extern "C" int fnmatch(const char *pattern, const char *string, int flags) {
  if (!pattern || !string) return NOMATCH;
  Ctx c;
  c.flags = flags;
  if (!getenv("DUALCASE")) c.flags |= FNM_CASEFOLD;
  c.start = (const unsigned char *)string;
  return match(c, (const unsigned char *)pattern, c.start);
}
