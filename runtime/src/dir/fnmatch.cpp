// File-name pattern matching: '*', '?', bracket expressions with ranges,
// classes, equivalence classes and collating elements, '\' escapes. Case is
// ignored unless DUALCASE is set. Bracket sets come from the locale's
// collation primitives.
#include <ctype.h>
#include <fnmatch.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

namespace {
enum { MATCH = 0, NOMATCH = 1, BAD = 2, ABORT = 3 };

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

// ABORT: the string ran out while the pattern still wanted characters, so no
// later starting point of an enclosing '*' can match either.
int match(const Ctx &c, const unsigned char *p, const unsigned char *s) {
  for (;;) {
    unsigned pc = *p++;
    switch (pc) {
    case 0:
      return *s ? NOMATCH : MATCH;
    case '*': {
      if (leadingdot(c, s)) return NOMATCH;
      while (*p == '*') ++p;
      if (!*p) {
        if (c.flags & FNM_PATHNAME) return strchr((const char *)s, '/') ? NOMATCH : MATCH;
        return MATCH;
      }
      for (;; ++s) {
        int r = match(c, p, s);
        if (r != NOMATCH) return r;
        if (!*s || ((c.flags & FNM_PATHNAME) && *s == '/')) return NOMATCH;
      }
    }
    case '?':
      if (!*s) return ABORT;
      if ((c.flags & FNM_PATHNAME) && *s == '/') return NOMATCH;
      if (leadingdot(c, s)) return NOMATCH;
      ++s;
      break;
    case '[': {
      int r = bracket(c, p, *s);
      if (r == BAD) return BAD;
      if (!*s) return ABORT;
      if ((c.flags & FNM_PATHNAME) && *s == '/') return NOMATCH;
      if (leadingdot(c, s)) return NOMATCH;
      if (r != MATCH) return NOMATCH;
      ++s;
      break;
    }
    case '\\':
      if (!(c.flags & FNM_NOESCAPE)) {
        pc = *p++;
        if (!pc) return NOMATCH;
      }
      [[fallthrough]];
    default:
      if (!*s) return ABORT;
      if (fold(c, pc) != fold(c, *s)) return NOMATCH;
      ++s;
      break;
    }
  }
}
}  // namespace

extern "C" int fnmatch(const char *pattern, const char *string, int flags) {
  if (!pattern || !string) return NOMATCH;
  Ctx c;
  c.flags = flags;
  if (!getenv("DUALCASE")) c.flags |= FNM_CASEFOLD;
  c.start = (const unsigned char *)string;
  int r = match(c, (const unsigned char *)pattern, c.start);
  return r == ABORT ? NOMATCH : r;
}
