// m_regsubst and m_regsub: replace the matches of an expression in a string,
// into a growing heap buffer or into the caller's fixed buffer.
#include <stdlib.h>
#include <string.h>
#include <zeb/regex.h>
#include "regex_int.h"

namespace {
struct Out {
  char *buf;
  unsigned used, size;
  bool grow;

  // Appends len bytes; a copy may never reach the buffer's last byte, which
  // keeps room for the terminating NUL.
  bool put(const char *s, unsigned len) {
    if (len == 0) return true;
    if (used + len + 1 >= size) {
      if (!grow) return false;
      unsigned ns = 2 * size + len;
      char *nb = (char *)realloc(buf, ns);
      if (!nb) {
        free(buf);
        buf = nullptr;
        return false;
      }
      buf = nb;
      size = ns;
    }
    // most pieces are a few bytes: a loop costs less than memcpy's start
    char *d = buf + used;
    if (len <= 16)
      for (unsigned i = 0; i < len; i++) d[i] = s[i];
    else
      memcpy(d, s, len);
    used += len;
    return true;
  }
};

bool expand(Out &o, const char *repl, const regmatch_t *m) {
  for (const char *r = repl; *r; r++) {
    if (*r == '&') {
      if (!o.put(m[0].rm_sp, (unsigned)(m[0].rm_ep - m[0].rm_sp))) return false;
    } else if (*r == '\\' && r[1] >= '0' && r[1] <= '9') {
      const regmatch_t &s = m[*++r - '0'];
      if (s.rm_sp && s.rm_ep && !o.put(s.rm_sp, (unsigned)(s.rm_ep - s.rm_sp))) return false;
    } else if (*r == '\\' && r[1]) {
      if (!o.put(++r, 1)) return false;
    } else if (!o.put(r, 1)) {
      return false;
    }
  }
  return true;
}

int subst(regex_t *preg, const char *repl, const char *string, Out &o, int *which) {
  int want = *which, seen = 0, done = 0, eflags = 0;
  const char *s = string;
  regmatch_t m[10];
  *which = 0;
  for (;;) {
    // the text before s still counts for \< and \> (and ^ after a newline)
    int r = rx::execAt(preg, string, s, 10, m, eflags);
    if (r == REG_NOMATCH) break;
    if (r) return r;
    seen++;
    if (!o.put(s, (unsigned)(m[0].rm_sp - s))) return REG_ESPACE;
    if (want == 0 || seen == want) {
      if (!expand(o, repl, m)) return REG_ESPACE;
      done++;
    } else if (!o.put(m[0].rm_sp, (unsigned)(m[0].rm_ep - m[0].rm_sp))) {
      return REG_ESPACE;
    }
    s = m[0].rm_ep;
    if (!*s || (want && seen == want)) break;
    if (m[0].rm_ep == m[0].rm_sp) {
      // an empty match: step over one character before searching again
      if (!o.put(s, 1)) return REG_ESPACE;
      s++;
    }
    eflags = REG_NOTBOL;
  }
  if (!o.put(s, (unsigned)strlen(s))) return REG_ESPACE;
  *which = done;
  return done ? 0 : REG_NOMATCH;
}
}  // namespace

extern "C" int m_regsubst(regex_t *preg, const char *repl, const char *string,
                          char **result, int initsize, int *which) {
  if (!preg || !repl || !string || !result || !which || (preg->cflags & REG_NOSUB))
    return REG_EFATAL;
  Out o;
  o.size = initsize > 1 ? (unsigned)initsize : 1;
  o.used = 0;
  o.grow = true;
  o.buf = (char *)malloc(o.size);
  *result = o.buf;
  if (!o.buf) return REG_ESPACE;
  int r = subst(preg, repl, string, o, which);
  if (!o.buf) {
    *result = nullptr;
    return REG_ESPACE;
  }
  o.buf[o.used] = 0;
  if (r == 0 || r == REG_NOMATCH) {
    char *shrunk = (char *)realloc(o.buf, o.used + 1);
    if (shrunk) o.buf = shrunk;
  }
  *result = o.buf;
  return r;
}

extern "C" int m_regsub(regex_t *preg, const char *repl, const char *string, char *out,
                        int outsize, int *which) {
  if (!preg || !repl || !string || !out || !which || outsize <= 0 || (preg->cflags & REG_NOSUB))
    return REG_EFATAL;
  Out o;
  o.buf = out;
  o.used = 0;
  o.size = (unsigned)outsize;
  o.grow = false;
  int r = subst(preg, repl, string, o, which);
  out[o.used] = 0;
  return r;
}
