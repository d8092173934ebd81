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
    memcpy(buf + used, s, len);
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

// The literal's replacement: each place of it (at a, the text before it
// from s on not copied yet) is the same text, made once.
struct LiteralSubst {
  const rx::Literal &lit;
  const char *rep;
  unsigned replen;
  int want, seen, done;

  // Copies the text before a and the place's replacement (or the literal,
  // for a place that is not the one wanted); s moves past it. False: no room.
  bool take(Out &o, const char *&s, const char *a) {
    seen++;
    if (!o.put(s, (unsigned)(a - s))) return false;
    if (want == 0 || seen == want) {
      if (!o.put(rep, replen)) return false;
      done++;
    } else if (!o.put(a, lit.len)) {
      return false;
    }
    s = a + lit.len;
    return true;
  }
  bool finished() const { return want && seen == want; }
};

// With SSE2 one pass over the string finds every place of the literal's
// least common byte.
__attribute__((target("sse2"))) bool literalPass(LiteralSubst &ls, const char *string, Out &o) {
  const rx::Literal &lit = ls.lit;
  const char *s = string;  // the text from here on is not copied yet
  rx::Blocks b(string, lit.text[lit.key]);
  unsigned hit, end;
  b.masks(hit, end);
  unsigned from = ~0u << ((uintptr_t)string & 15);
  hit &= from;
  end &= from;
  for (;;) {
    if (end) hit &= (end & -end) - 1;  // only the places before the terminator
    for (; hit; hit &= hit - 1) {
      const char *a = (const char *)b.p + __builtin_ctz(hit) - lit.key;
      // a place within the match before, or before the string, is none
      if (a < s || !rx::standsAt((const unsigned char *)a, lit.text, lit.len)) continue;
      if (!ls.take(o, s, a)) return false;
      if (ls.finished()) return o.put(s, (unsigned)strlen(s));
    }
    if (end) {
      const char *nul = (const char *)b.p + __builtin_ctz(end);
      return o.put(s, (unsigned)(nul - s));
    }
    ++b.p;
    b.masks(hit, end);
  }
}

// Every place of one byte c replaced by one byte r: sixteen bytes at a time
// from the string's start, each block's c bytes blended with r and stored
// whole while the buffer has room for a whole block (the block's bytes past
// the terminator are stored too but not counted as used); else the block's
// bytes go through put, whose rule on room decides. A block that would
// cross into the next page goes a byte at a time to the page's end.
__attribute__((target("sse2"))) bool bytePass(unsigned char c, unsigned char r, const char *string,
                                              Out &o, int &done) {
  typedef char v16 __attribute__((vector_size(16)));
  const char cc = (char)c, rr = (char)r;
  const v16 vc = {cc, cc, cc, cc, cc, cc, cc, cc, cc, cc, cc, cc, cc, cc, cc, cc};
  const v16 vr = {rr, rr, rr, rr, rr, rr, rr, rr, rr, rr, rr, rr, rr, rr, rr, rr};
  const char *s = string;
  for (;;) {
    if (((uintptr_t)s & 4095) > 4096 - 16) {
      const char *page = (const char *)(((uintptr_t)s | 4095) + 1);
      for (; s < page; s++) {
        char ch = *s;
        if (!ch) return true;
        if ((unsigned char)ch == c) {
          done++;
          ch = rr;
        }
        if (!o.put(&ch, 1)) return false;
      }
      continue;
    }
    v16 v;
    __builtin_memcpy(&v, s, 16);
    const v16 eq = v == vc;
    const v16 out = (v & ~eq) | (vr & eq);
    unsigned nul = (unsigned)__builtin_ia32_pmovmskb128(v == v16{});
    unsigned k = nul ? (unsigned)__builtin_ctz(nul) : 16;
    if (o.used + 16 + 1 < o.size) {
      __builtin_ia32_storedqu(o.buf + o.used, out);
      o.used += k;
    } else {
      char piece[16];
      __builtin_memcpy(piece, &out, 16);
      if (!o.put(piece, k)) return false;
    }
    // the replaced bytes before the terminator, counted
    unsigned hits = (unsigned)__builtin_ia32_pmovmskb128(eq) & ((1u << k) - 1);
    hits -= (hits >> 1) & 0x5555;
    hits = (hits & 0x3333) + ((hits >> 2) & 0x3333);
    hits = (hits + (hits >> 4)) & 0x0F0F;
    done += (int)((hits + (hits >> 8)) & 0x1F);
    if (nul) return true;
    s += 16;
  }
}

// The substitution for an expression that is one literal alone: its matches
// are the places the literal stands, one after another. -1: a replacement
// too long to make once (the general way takes it).
int substLiteral(const rx::Literal &lit, const char *repl, const char *string, Out &o, int *which) {
  regmatch_t m[10];
  m[0].rm_sp = (const char *)lit.text;
  m[0].rm_ep = m[0].rm_sp + lit.len;
  for (int i = 1; i < 10; i++) m[i].rm_sp = m[i].rm_ep = nullptr;
  char fixed[256];
  Out r{fixed, 0, sizeof fixed, false};
  if (!expand(r, repl, m)) return -1;
  LiteralSubst ls{lit, fixed, r.used, *which, 0, 0};
  *which = 0;
  if (rx::wideScans() && ls.want == 0 && lit.len == 1 && r.used == 1) {
    if (!bytePass(lit.text[0], (unsigned char)fixed[0], string, o, ls.done)) return REG_ESPACE;
  } else if (rx::wideScans()) {
    if (!literalPass(ls, string, o)) return REG_ESPACE;
  } else {
    const char *s = string;
    while (const char *at = rx::findLit(s, lit.text, lit.len, lit.key)) {
      if (!ls.take(o, s, at)) return REG_ESPACE;
      if (ls.finished()) break;
    }
    if (!o.put(s, (unsigned)strlen(s))) return REG_ESPACE;
  }
  *which = ls.done;
  return ls.done ? 0 : REG_NOMATCH;
}

int subst(regex_t *preg, const char *repl, const char *string, Out &o, int *which) {
  rx::Literal lit;
  if (rx::literalAlone(preg, &lit)) {
    int r = substLiteral(lit, repl, string, o, which);
    if (r >= 0) return r;
    o.used = 0;
  }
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
