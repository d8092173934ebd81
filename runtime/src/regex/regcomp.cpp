// regcomp: basic and extended regular expressions compiled into a node
// program (see regex_int.h). Errors leave the parser by longjmp; whatever was
// built is then released with regfree, so a failed compile keeps no memory.
#include <locale.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/locale.h>
#include <zeb/regex.h>
#include "regex_int.h"

using namespace rx;

namespace {
typedef unsigned char uchar;

// Deeper nesting than this is refused (as out of space) so that no pattern
// can exhaust the stack of the recursive parser.
enum { MAXDEPTH = 2000, MAXSUB = 0xffff };

struct Frag {
  Node *first, *last;
};

enum AtomType { A_PLAIN, A_SIMPLE, A_ANCHOR };

struct Atom {
  Frag f;
  int type;
  bool leadingCaret;
};

struct Comp {
  regex_t *re;
  const uchar *pat, *p, *end;
  bool ere, icase, newline;
  Block *tail;
  int used;
  int depth;
  unsigned closed;      // bit n: group n (1-9) is closed
  Node *must;           // literal candidate along the top level
  bool haveStr;
  bool mustok;
  uchar buf[256];
  jmp_buf jb;
};

__attribute__((noreturn)) void fail(Comp &c, int code) { longjmp(c.jb, code); }

Node *node(Comp &c, int kind, uintptr_t value = 0) {
  if (!c.tail || c.used == BLOCK_NODES) {
    Block *b = (Block *)malloc(sizeof(Block));
    if (!b) fail(c, REG_ESPACE);
    memset(b, 0, sizeof *b);  // unused nodes are end nodes
    if (c.tail)
      c.tail->next = b;
    else
      c.re->blocks = b;
    c.tail = b;
    c.used = 0;
  }
  Node *n = &c.tail->node[c.used++];
  n->kind = kind;
  n->next = nullptr;
  n->value = value;
  return n;
}

bool isdig(uchar c) { return c >= '0' && c <= '9'; }

// Length of the quantifier token at q, 0 when there is none.
int quantAt(const Comp &c, const uchar *q) {
  if (q >= c.end) return 0;
  if (*q == '*') return 1;
  if (c.ere) return (*q == '+' || *q == '?' || *q == '{') ? 1 : 0;
  if (*q == '\\' && q + 1 < c.end && (q[1] == '+' || q[1] == '?' || q[1] == '{')) return 2;
  return 0;
}

// The ordinary character at q (its token length in *len), or -1 when the
// token there has a meaning of its own.
int plainAt(Comp &c, const uchar *q, int *len) {
  if (q >= c.end) return -1;
  uchar ch = *q;
  *len = 1;
  if (ch == '\\') {
    if (q + 1 >= c.end) fail(c, REG_EESCAPE);
    uchar d = q[1];
    if (d == '<' || d == '>' || (d >= '1' && d <= '9')) return -1;
    if (!c.ere && (d == '(' || d == ')' || d == '{' || d == '+' || d == '?')) return -1;
    *len = 2;
    return d;
  }
  if (ch == '.' || ch == '[' || ch == '*') return -1;
  if (c.ere) {
    if (ch == '(' || ch == '|' || ch == '+' || ch == '?' || ch == '{' || ch == '^' || ch == '$')
      return -1;
    if (ch == ')' && c.depth > 0) return -1;
  } else {
    if (ch == '^' && q == c.pat) return -1;
    if (ch == '$' && q + 1 == c.end) return -1;
  }
  return ch;
}

// The name of a [.x.], [=x=] or [:x:] item at c.p (just past its opening);
// c.p moves past its closing.
void itemName(Comp &c, uchar kind, const char **name, size_t *len) {
  const uchar *nm = c.p, *e = nm;
  while (e + 1 < c.end && !(e[0] == kind && e[1] == ']')) e++;
  if (e + 1 >= c.end) fail(c, REG_EBRACK);
  c.p = e + 2;
  *name = (const char *)nm;
  *len = (size_t)(e - nm);
}

// A collating element [.x.] or an equivalence class [=x=] at c.p: the
// number of its element.
int collElem(Comp &c) {
  uchar kind = c.p[1];
  c.p += 2;
  const char *nm;
  size_t len;
  itemName(c, kind, &nm, &len);
  int el = m_collelem(nm, len);
  if (len == 0 || el < 0) fail(c, REG_ECOLLATE);
  return el;
}

bool itemAt(const Comp &c, uchar kind) {
  return c.p + 1 < c.end && c.p[0] == '[' && c.p[1] == kind;
}

// A bracket expression: a bitmap over the collating elements.
Node *bracket(Comp &c) {
  c.p++;
  bool neg = false;
  if (c.p < c.end && *c.p == '^') {
    neg = true;
    c.p++;
  }
  uchar map[M_COLLMAX / 8];
  memset(map, 0, sizeof map);
  bool first = true;
  for (;;) {
    if (c.p >= c.end) fail(c, REG_EBRACK);
    if (*c.p == ']' && !first) {
      c.p++;
      break;
    }
    first = false;
    int lo;
    if (itemAt(c, ':') || itemAt(c, '=')) {
      // a class or an equivalence class: never an end of a range
      if (itemAt(c, ':')) {
        c.p += 2;
        const char *nm;
        size_t len;
        itemName(c, ':', &nm, &len);
        if (m_classlist(nm, len, map) < 0) fail(c, REG_ECTYPE);
      } else {
        m_collequiv(collElem(c), map);
      }
      if (c.p + 1 < c.end && *c.p == '-' && c.p[1] != ']') fail(c, REG_ERANGE);
      continue;
    }
    if (itemAt(c, '.')) {
      lo = collElem(c);
    } else {
      lo = *c.p++;
    }
    if (c.p + 1 < c.end && *c.p == '-' && c.p[1] != ']') {
      c.p++;
      int hi;
      if (itemAt(c, '.')) {
        hi = collElem(c);
      } else if (itemAt(c, ':') || itemAt(c, '=')) {
        fail(c, REG_ERANGE);
      } else {
        hi = *c.p++;
      }
      if (m_collrange(lo, hi, map) == 0) fail(c, REG_ERANGE);
    } else {
      m_collequiv(lo, map);
    }
  }
  if (c.icase)
    for (unsigned x = 0; x < 256; x++)
      if (bit(map, x) && isletter(x)) setbit(map, otherCase(x));
  if (neg && c.newline) setbit(map, '\n');
  Node *n = node(c, neg ? NSET : SET);
  uchar *m = (uchar *)malloc(sizeof map);
  if (!m) fail(c, REG_ESPACE);
  memcpy(m, map, sizeof map);
  n->value = (uintptr_t)m;
  return n;
}

// How common a byte is in text, roughly (higher: more common). A string is
// looked for by its least common character, which gives the fewest false
// starts.
struct Commonness {
  uchar of[256];
  constexpr Commonness() : of() {
    const char *order = "zqjxkvbpygfwmucldrhsnioate";  // English letters, rarest first
    for (int c = 0; c < 256; c++) {
      uchar v = c >= 0x21 && c < 0x7f ? 20 : 10;
      if (c >= 'A' && c <= 'Z') v = 28;
      if (c >= '0' && c <= '9') v = 35;
      if (c == ',' || c == '.' || c == '\t' || c == '\n' || c == '-' || c == '_') v = 30;
      if (c == ' ') v = 60;
      of[c] = v;
    }
    for (int i = 0; order[i]; i++) of[(uchar)order[i]] = (uchar)(30 + i);
  }
};
constexpr Commonness commonness;

// A run of ordinary characters beginning with ch (token length len): one
// character node, or a string node of up to 255 characters. A character
// that a quantifier follows stays out of the run.
Node *plainRun(Comp &c, int ch, int len) {
  if (c.icase && isletter(ch)) {
    c.p += len;
    return node(c, CHARI, ch);
  }
  const uchar *q = c.p + len;
  int n = 1;
  c.buf[0] = (uchar)ch;
  while (n < 255) {
    int l;
    int d = plainAt(c, q, &l);
    if (d < 0 || (c.icase && isletter(d)) || quantAt(c, q + l)) break;
    c.buf[n++] = (uchar)d;
    q += l;
  }
  c.p = q;
  if (n == 1) return node(c, CHAR, ch);
  Node *s = node(c, STR);
  uchar *t = (uchar *)malloc(n + 3);
  if (!t) fail(c, REG_ESPACE);
  t[0] = (uchar)n;
  memcpy(t + 1, c.buf, n);
  t[n + 1] = 0;
  unsigned key = 0;
  for (int i = 1; i < n; i++)
    if (commonness.of[c.buf[i]] < commonness.of[c.buf[key]]) key = (unsigned)i;
  t[n + 2] = (uchar)key;
  s->value = (uintptr_t)t;
  return s;
}

Frag parseAlt(Comp &c, bool top);

// Whether a group's closing parenthesis is at c.p.
bool closeAt(const Comp &c) {
  return c.ere ? (c.p < c.end && *c.p == ')')
               : (c.p + 1 < c.end && c.p[0] == '\\' && c.p[1] == ')');
}

Atom single(Node *n, int type) {
  Atom a;
  a.f.first = a.f.last = n;
  a.type = type;
  a.leadingCaret = false;
  return a;
}

Atom group(Comp &c) {
  c.p += c.ere ? 1 : 2;
  if (++c.depth > MAXDEPTH) fail(c, REG_ESPACE);
  if (c.re->re_nsub >= MAXSUB) fail(c, REG_ESPACE);
  int n = ++c.re->re_nsub;
  if (closeAt(c)) fail(c, REG_BADPAT);
  Frag body = parseAlt(c, false);
  if (!closeAt(c)) fail(c, REG_EPAREN);
  c.p += c.ere ? 1 : 2;
  c.depth--;
  int last = c.re->re_nsub;
  Node *open = node(c, OPEN, n);
  Node *close = node(c, CLOSE, n);
  if (last > n) {
    // entering the group forgets what the groups inside it matched before
    Node *clr = node(c, CLEAR, (uintptr_t)(n + 1) | ((uintptr_t)last << 16));
    open->next = clr;
    clr->next = body.first;
  } else {
    open->next = body.first;
  }
  body.last->next = close;
  if (n <= 9) c.closed |= 1u << n;
  Atom a = single(open, A_PLAIN);
  a.f.last = close;
  return a;
}

Atom atom(Comp &c) {
  const uchar *q = c.p;
  uchar ch = *q;
  if (ch == '.') {
    c.p++;
    return single(node(c, ANY), A_SIMPLE);
  }
  if (ch == '[') return single(bracket(c), A_SIMPLE);
  if (c.ere) {
    if (ch == '(') return group(c);
    if (ch == '^' || ch == '$') {
      c.p++;
      return single(node(c, ch == '^' ? BOL : EOL), A_ANCHOR);
    }
  } else {
    if (ch == '^' && q == c.pat) {
      c.p++;
      Atom a = single(node(c, BOL), A_ANCHOR);
      a.leadingCaret = true;
      return a;
    }
    if (ch == '$' && q + 1 == c.end) {
      c.p++;
      return single(node(c, EOL), A_ANCHOR);
    }
  }
  if (ch == '\\') {
    if (q + 1 >= c.end) fail(c, REG_EESCAPE);
    uchar d = q[1];
    if (!c.ere && d == '(') return group(c);
    if (!c.ere && d == ')') fail(c, REG_EPAREN);
    if (d == '<' || d == '>') {
      c.p += 2;
      return single(node(c, BOUND, d == '>'), A_ANCHOR);
    }
    if (d >= '1' && d <= '9') {
      int n = d - '0';
      if (!(c.closed & (1u << n))) fail(c, REG_ESUBREG);
      c.p += 2;
      return single(node(c, BACKREF, n), A_PLAIN);
    }
  }
  int len;
  int pc = plainAt(c, q, &len);
  if (pc < 0) fail(c, REG_EFATAL);  // not reached: every special token is handled above
  Node *n = plainRun(c, pc, len);
  return single(n, n->kind == STR ? A_PLAIN : A_SIMPLE);
}

int number(Comp &c) {
  int v = 0;
  while (c.p < c.end && isdig(*c.p)) {
    v = v * 10 + (*c.p++ - '0');
    if (v > 255) fail(c, REG_BADBR);
  }
  return v;
}

// The quantifier at c.p (of length ql) applied to the atom a.
Frag loop(Comp &c, Atom a, int ql) {
  unsigned mn = 0, mx = 255;
  bool unb = true;
  uchar q = c.ere ? c.p[0] : (ql == 1 ? '*' : c.p[1]);
  c.p += ql;
  if (q == '+') {
    mn = 1;
  } else if (q == '?') {
    mx = 1;
    unb = false;
  } else if (q == '{') {
    if (c.p >= c.end) fail(c, REG_EBRACE);
    if (!isdig(*c.p)) fail(c, REG_BADBR);
    mn = number(c);
    if (c.p < c.end && *c.p == ',') {
      c.p++;
      if (c.p < c.end && isdig(*c.p)) {
        mx = number(c);
        unb = false;
      }
    } else {
      mx = mn;
      unb = false;
    }
    if (c.p >= c.end) fail(c, REG_EBRACE);
    if (c.ere) {
      if (*c.p != '}') fail(c, REG_BADBR);
      c.p++;
    } else {
      if (*c.p != '\\') fail(c, REG_BADBR);
      if (c.p + 1 >= c.end) fail(c, REG_EBRACE);
      if (c.p[1] != '}') fail(c, REG_BADBR);
      c.p += 2;
    }
    if (!unb && mx < mn) fail(c, REG_BADBR);
  }
  Node *cnt = node(c, LCOUNT, cpack(mn, mx, 0, unb));
  if (a.type == A_SIMPLE) {
    Node *l = node(c, LSIMPLE, (uintptr_t)a.f.first);
    l->next = cnt;
    return Frag{l, cnt};
  }
  Node *s = node(c, LSTART, (uintptr_t)cnt);
  Node *g = node(c, LGUARD);
  Node *b = node(c, LBACK, (uintptr_t)g);
  s->next = g;
  g->next = a.f.first;
  a.f.last->next = b;
  b->next = cnt;
  return Frag{s, cnt};
}

bool endsConcat(Comp &c) {
  if (c.p >= c.end || (c.ere && *c.p == '|')) return true;
  return c.depth > 0 && closeAt(c);
}

Frag parseConcat(Comp &c, bool top) {
  Frag f{nullptr, nullptr};
  bool atstart = true;  // no atom yet (or, in basic syntax, only the leading ^)
  while (!endsConcat(c)) {
    Atom a;
    int ql = quantAt(c, c.p);
    if (ql) {
      // a quantifier with nothing to repeat: ordinary in basic syntax
      if (c.ere || !atstart) fail(c, REG_BADRPT);
      uchar ch = ql == 1 ? '*' : c.p[1];
      c.p += ql;
      Node *n = c.icase && isletter(ch) ? node(c, CHARI, ch) : node(c, CHAR, ch);
      a = single(n, A_SIMPLE);
    } else {
      a = atom(c);
    }
    bool quantified = false;
    if (a.type == A_ANCHOR) {
      atstart = a.leadingCaret;
    } else {
      atstart = false;
      ql = quantAt(c, c.p);
      if (ql) {
        a.f = loop(c, a, ql);
        quantified = true;
        if (quantAt(c, c.p)) fail(c, REG_BADRPT);
      }
    }
    if (top && !quantified) {
      Node *n = a.f.first;
      if (n->kind == STR) {
        if (!c.haveStr || ((uchar *)n->value)[0] >= ((uchar *)c.must->value)[0]) c.must = n;
        c.haveStr = true;
      } else if (n->kind == CHAR && !c.haveStr) {
        c.must = n;
      }
    }
    if (f.first)
      f.last->next = a.f.first;
    else
      f.first = a.f.first;
    f.last = a.f.last;
  }
  if (!f.first) {
    Node *e = node(c, EMPTY);
    f.first = f.last = e;
  }
  return f;
}

Frag parseAlt(Comp &c, bool top) {
  Frag first = parseConcat(c, top);
  if (!c.ere || c.p >= c.end || *c.p != '|') return first;
  if (top) c.mustok = false;
  Node *join = node(c, EMPTY);
  Node *head = node(c, ALT, (uintptr_t)first.first);
  first.last->next = join;
  Node *prev = head;
  while (c.p < c.end && *c.p == '|') {
    c.p++;
    Frag b = parseConcat(c, false);
    Node *a = node(c, ALT, (uintptr_t)b.first);
    b.last->next = join;
    prev->next = a;
    prev = a;
  }
  prev->next = node(c, NOALT);
  return Frag{head, join};
}

// Adds to set the bytes that a match starting at n can begin with. False
// when that is not known or when n can match the empty string.
bool itemSet(const Node *n, uchar *set) {
  switch (n->kind) {
    case CHAR:
      setbit(set, n->value);
      return true;
    case CHARI:
      setbit(set, n->value);
      setbit(set, otherCase(n->value));
      return true;
    case STR:
      setbit(set, ((const uchar *)n->value)[1]);
      return true;
    case SET:
    case NSET: {
      const uchar *m = (const uchar *)n->value;
      for (int i = 0; i < 32; i++) set[i] |= n->kind == SET ? m[i] : (uchar)~m[i];
      return true;
    }
  }
  return false;
}

bool firstSet(const Node *n, uchar *set, int depth) {
  if (depth > 64) return false;
  for (;;) {
    switch (n->kind) {
      case EMPTY:
      case OPEN:
      case CLOSE:
      case CLEAR:
      case BOUND:
        n = n->next;
        continue;
      case ALT:
        for (; n->kind == ALT; n = n->next)
          if (!firstSet((const Node *)n->value, set, depth + 1)) return false;
        return true;
      case LSIMPLE: {
        if (!itemSet((const Node *)n->value, set)) return false;
        const Node *cnt = n->next;
        if (cmin(cnt->value) >= 1) return true;
        n = cnt->next;
        continue;
      }
      default:
        return itemSet(n, set);
    }
  }
}

void compile(Comp &c) {
  Frag body = parseAlt(c, true);
  if (c.p != c.end) fail(c, REG_EPAREN);
  Node *open = node(c, OPEN, 0);
  Node *close = node(c, CLOSE, 0);
  open->next = body.first;
  body.last->next = close;
  Node *tail = close;
  int flags = c.re->cflags;
  if (flags & M_REG_WHOLE) {
    tail->next = node(c, EOL);
    tail = tail->next;
  }
  tail->next = node(c, END, 1);
  if (flags & M_REG_WHOLE) {
    c.re->start = open;
  } else if (body.first->kind == BOL) {
    if (c.newline) {
      Node *s = node(c, SEARCHL);
      s->next = open;
      c.re->start = s;
    } else {
      c.re->start = open;
      // a match can only begin at the string's start: the bytes it can
      // begin with tell at once whether one can
      uchar set[32];
      memset(set, 0, sizeof set);
      if (firstSet(body.first->next, set, 0)) {
        uchar *m = (uchar *)malloc(sizeof set);
        if (m) {
          memcpy(m, set, sizeof set);
          body.first->value = (uintptr_t)m;
        }
      }
    }
  } else {
    Node *s = node(c, SEARCH);
    s->next = open;
    c.re->start = s;
    Node *n = open->next;
    while (n->kind == EMPTY || n->kind == BOUND || n->kind == OPEN || n->kind == CLEAR)
      n = n->next;
    if (n->kind == CHAR) {
      s->kind = SEARCHC;
      s->value = n->value;
    } else if (n->kind == STR) {
      s->kind = SEARCHC;
      s->value = ((uchar *)n->value)[1];
    } else if (n->kind == EOL && !c.newline) {
      s->kind = SEARCHC;  // jumps straight to the string's end
      s->value = 0;
    } else {
      // the bytes a match can begin with let the search skip the others
      uchar set[32];
      memset(set, 0, sizeof set);
      if (firstSet(open->next, set, 0)) {
        uchar *m = (uchar *)malloc(SEARCH_SET_SIZE);
        if (m) {
          memcpy(m, set, sizeof set);
          // a few bytes are also listed: the search looks for them together
          unsigned k = 0;
          for (unsigned b = 1; b < 256; b++)
            if (bit(set, b)) {
              if (k < SEARCH_LISTED) m[33 + k] = (uchar)b;
              k++;
            }
          m[32] = (uchar)(k <= SEARCH_LISTED ? k : 0);
          s->value = (uintptr_t)m;
        }
      }
    }
  }
  if (c.mustok && c.must) {
    c.re->must = c.must->kind == STR ? (char *)c.must->value + 1 : (char *)&c.must->value;
    c.re->cflags |= M_REG_MUST;
  }
}

int run(Comp &c) {
  int code = setjmp(c.jb);
  if (code) return code;
  compile(c);
  return 0;
}
}  // namespace

extern "C" int regcomp(regex_t *preg, const char *pattern, int cflags) {
  if (!preg) return REG_EFATAL;
  preg->cflags = cflags & ~M_REG_MUST;
  preg->re_nsub = 0;
  preg->blocks = nullptr;
  preg->start = nullptr;
  preg->must = nullptr;
  if (!pattern) return REG_EFATAL;
  Comp c;
  c.re = preg;
  c.pat = c.p = (const uchar *)pattern;
  c.end = c.pat + strlen(pattern);
  c.ere = cflags & REG_EXTENDED;
  c.icase = cflags & REG_ICASE;
  c.newline = cflags & REG_NEWLINE;
  c.tail = nullptr;
  c.used = 0;
  c.depth = 0;
  c.closed = 0;
  c.must = nullptr;
  c.haveStr = false;
  c.mustok = true;
  int code = run(c);
  if (code) {
    regfree(preg);
    preg->re_nsub = 0;
    preg->cflags = cflags & ~M_REG_MUST;
  }
  return code;
}
