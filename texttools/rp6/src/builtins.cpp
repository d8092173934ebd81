// The 32 built-in macros. Each handler receives the call whose arguments it
// reads and queues its result on the level the engine has pushed for it.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "rp6.h"

namespace rp6 {
namespace {

// An empty list is plain, so callers still have to test for null before they read text or len. A
// plain list has all its bytes in one chunk, which allows memcmp and memchr instead of a cursor
// walk.
bool is_plain(const chunk *h) { return !h || (!h->bi && !h->next); }

// Compares by elements, so the way a list is split into chunks does not matter: "ab" followed by
// "c" equals "abc". The byte comparison is skipped at length 0, where either pointer may be null.
bool list_equal(const chunk *a, const chunk *b) {
  if (is_plain(a) && is_plain(b)) {
    int la = a ? a->len : 0, lb = b ? b->len : 0;
    return la == lb && (la == 0 || memcmp(a->text, b->text, (size_t)la) == 0);
  }
  cursor x(a), y(b);
  for (; !x.done() && !y.done(); x.next(), y.next())
    if (x.get() != y.get()) return false;
  // Both must have run out together; otherwise one list is only a prefix of the other.
  return x.done() && y.done();
}

// Queues one element.
void q_element(int e, call *c) {
  // Elements 0 to 255 are bytes; 256 + n stands for entry n of rp6_builtins.
  if (e >= 256) q_ref(&rp6_builtins[e - 256], c);
  else q_char(e);
}

const char *name_arg(call *c, int i, int *n) {
  bool bi;
  const char *s = arg_text(c, i, n, &bi);
  if (bi) fatal("4059##defn(builtin) in macro name `%S'", s);
  return s;
}

// Null when no macro has that name; the handlers below test for it and pass over unknown names.
macro *named(call *c, int i) {
  int n;
  const char *s = name_arg(c, i, &n);
  return lookup(s, n);
}

// pushdef leaves the earlier definitions in place for popdef to uncover, while define drops them
// before adding its own. The name is checked before the table is touched.
void do_define(call *c, bool push) {
  if (c->argc == 0) return;
  int n;
  const char *s = name_arg(c, 1, &n);
  if (!valid_name(s, n)) fatal("5296##illegal macro name \"%.*S\"", n, s);
  chunk *v = copy_list(arg(c, 2), "macro value copy");
  macro *m = lookup_create(s, n);
  if (!push) drop_defs(m);
  push_def(m, v);
}

void b_define(call *c) { do_define(c, false); }
void b_pushdef(call *c) { do_define(c, true); }

void b_undefine(call *c) {
  for (int i = 1; i <= c->nargs; ++i)
    if (macro *m = named(c, i)) delete_macro(m);
}

// Values are queued quoted and joined without a separator; a name without a definition adds
// nothing.
void b_defn(call *c) {
  for (int i = 1; i <= c->nargs; ++i) {
    macro *m = named(c, i);
    if (m && m->defs) q_quoted(m->defs->value, c);
  }
}

void b_popdef(call *c) {
  for (int i = 1; i <= c->nargs; ++i) {
    macro *m = named(c, i);
    if (!m) continue;
    pop_def(m);
    // A macro without definitions must not stay in the table, because ifdef tests only whether the
    // name is found.
    if (!m->defs) delete_macro(m);
  }
}

void b_ifdef(call *c) {
  if (c->argc == 0) return;
  if (named(c, 1)) q_list(arg(c, 2), c);
  else if (c->argc >= 3) q_list(arg(c, 3), c);
}

// Each remaining argument is quoted again so that rescanning does not expand it: shift(a,b,c)
// queues b and c, each quoted, with a bare comma between them.
void b_shift(call *c) {
  for (int i = 2; i <= c->nargs; ++i) {
    if (i > 2) q_char(',');
    q_quoted(arg(c, i), c);
  }
}

void set_from_arg(delim &d, call *c, int i) {
  int n;
  const char *s = arg_text(c, i, &n, nullptr);
  set_delim(d, s, n);
}

void b_changequote(call *c) {
  if (c->argc == 0) {
    set_delim(lquote, "`", 1);
    set_delim(rquote, "'", 1);
  } else if (c->argc == 1) {
    set_from_arg(lquote, c, 1);
    set_from_arg(rquote, c, 1);
  } else {
    set_from_arg(lquote, c, 1);
    set_from_arg(rquote, c, 2);
  }
  // Called once both delimiters are in place, so it sees the new pair and not a mix of old and
  // new.
  delims_changed();
}

void b_changecom(call *c) {
  if (c->argc == 0) {
    set_delim(cstart, "", 0);
    set_delim(cend, "", 0);
  } else if (c->argc == 1) {
    set_from_arg(cstart, c, 1);
    set_delim(cend, "\n", 1);
  } else {
    set_from_arg(cstart, c, 1);
    set_from_arg(cend, c, 2);
  }
  delims_changed();
}

void b_divert(call *c) {
  if (c->argc == 0) {
    select_div(0);
    return;
  }
  bool trailing;
  long n = numeric_arg(c, 1, 0, &trailing);
  // 11 stands for every number outside 0 to 9 and for arguments with trailing text: divert(-1) and
  // divert(10) both select it, and divnum then queues nothing.
  select_div(!trailing && n >= 0 && n <= 9 ? (int)n : 11);
}

void b_undivert(call *c) {
  if (c->argc == 0) {
    for (int n = 1; n <= 9; ++n) undivert(n);
    return;
  }
  for (int i = 1; i <= c->nargs; ++i) {
    bool trailing;
    long n = numeric_arg(c, i, 0, &trailing);
    if (!trailing && n >= 1 && n <= 9) undivert((int)n);
  }
}

void b_divnum(call *) {
  if (curdiv != 11) q_num(curdiv, 1);
}

void b_dnl(call *) { skip_line(); }

// Takes arguments in threes: two to compare and a result. With 7 arguments and no match, left is 4
// after the first group and 1 after the second, so argument 7 is queued as the default.
void b_ifelse(call *c) {
  if (c->argc < 3) return;
  for (int i = 1;; i += 3) {
    if (list_equal(arg(c, i), arg(c, i + 1))) {
      q_list(arg(c, i + 2), c);
      return;
    }
    int left = c->argc - (i + 2);
    if (left == 1) q_list(arg(c, i + 3), c);
    if (left <= 1) return;
  }
}

// The sum is done unsigned in 32 bits, so it wraps instead of overflowing: incr(2147483647) gives
// -2147483648.
void b_incr(call *c) { q_num((long)(int32_t)((uint32_t)numeric_arg(c, 1, 0) + 1u), 1); }
void b_decr(call *c) { q_num((long)(int32_t)((uint32_t)numeric_arg(c, 1, 0) - 1u), 1); }

void b_eval(call *c) {
  if (c->argc == 0) return;
  eval_builtin(c);
}

void b_len(call *c) { q_num(list_elements(arg(c, 1)), 1); }

void b_index(call *c) {
  if (c->argc == 0) {
    q_num(-1, 1);
    return;
  }
  const chunk *s = arg(c, 1), *t = arg(c, 2);
  int tl = list_elements(t);
  // An empty pattern is found at 0. Returning here also keeps a null t away from the t->text[0]
  // below.
  if (tl == 0) {
    q_num(0, 1);
    return;
  }
  long found = -1;
  if (is_plain(s) && is_plain(t)) {
    int sl = s ? s->len : 0;
    const char *sp = s ? s->text : "";
    for (int i = 0; i + tl <= sl; ++i) {
      // Searches only the positions where all of t still fits. For "abd" in "abcabd" the first
      // call covers 4 bytes and hits 0, which fails memcmp; the next starts at 1 and hits 3, the
      // result.
      const char *p = (const char *)memchr(sp + i, (unsigned char)t->text[0], (size_t)(sl - tl - i + 1));
      if (!p) break;
      i = (int)(p - sp);
      if (memcmp(p, t->text, (size_t)tl) == 0) {
        found = i;
        break;
      }
    }
  } else {
    cursor start(s);
    for (long pos = 0; !start.done(); start.next(), ++pos) {
      cursor x = start, y(t);
      while (!x.done() && !y.done() && x.get() == y.get()) {
        x.next();
        y.next();
      }
      if (y.done()) {
        found = pos;
        break;
      }
      // The text ended inside the pattern, so any later start would be shorter still.
      if (x.done()) break;
    }
  }
  q_num(found, 1);
}

void b_substr(call *c) {
  const chunk *s = arg(c, 1);
  long total = list_elements(s);
  long start = numeric_arg(c, 2, 0);
  // Positions count from 0. An empty s has total 0 and returns here, so s is not null below.
  if (start < 0 || start >= total) return;
  long n = total - start;
  if (c->argc >= 3) {
    n = numeric_arg(c, 3, 0);
    if (n <= 0) return;
    if (n > total - start) n = total - start;
  }
  if (is_plain(s)) {
    q_text(s->text + start, (int)n);
    return;
  }
  cursor x(s);
  for (long i = 0; i < start; ++i) x.next();
  for (long i = 0; i < n && !x.done(); ++i, x.next()) q_element(x.get(), c);
}

// The elements of a list, for the slow path of translit.
int *elements(const chunk *h, int *n) {
  *n = list_elements(h);
  // The extra element keeps the size above zero for an empty list. The caller frees the array.
  int *v = (int *)ralloc(sizeof(int) * ((size_t)*n + 1), "macro value copy");
  int i = 0;
  for (cursor x(h); !x.done(); x.next()) v[i++] = x.get();
  return v;
}

void b_translit(call *c) {
  const chunk *s = arg(c, 1);
  if (c->argc < 2) {
    q_list(s, c);
    return;
  }
  const chunk *from = arg(c, 2), *to = arg(c, 3);
  if (is_plain(from) && is_plain(to)) {
    // map[b]: the replacement byte, -1 to keep, -2 to delete.
    int map[256];
    for (int &m : map) m = -1;
    int fl = from ? from->len : 0, tl = to ? to->len : 0;
    for (int i = 0; i < fl; ++i) {
      unsigned char b = (unsigned char)from->text[i];
      // The first occurrence in from decides: from "aba" to "xyz" maps a to x and b to y, and the
      // z is unused. With to shorter than from, the unmatched bytes are deleted.
      if (map[b] == -1) map[b] = i < tl ? (unsigned char)to->text[i] : -2;
    }
    for (const chunk *p = s; p; p = p->next) {
      if (p->bi) {
        // A plain from holds bytes only, so built-ins in the text pass through unchanged.
        q_ref(p->bi, c);
        continue;
      }
      for (int i = 0; i < p->len; ++i) {
        unsigned char b = (unsigned char)p->text[i];
        int m = map[b];
        if (m == -1) q_char(b);
        else if (m >= 0) q_char(m);
      }
    }
    return;
  }
  int fl, tl;
  int *fv = elements(from, &fl);
  int *tv = elements(to, &tl);
  // The linear search stops at the first match, which gives the same first-occurrence rule as the
  // map; a match at or past tl queues nothing.
  for (cursor x(s); !x.done(); x.next()) {
    int e = x.get();
    int k = 0;
    while (k < fl && fv[k] != e) ++k;
    if (k == fl) q_element(e, c);
    else if (k < tl) q_element(tv[k], c);
  }
  zfree(fv);
  zfree(tv);
}

void do_include(call *c, bool must) {
  int n;
  bool bi;
  const char *s = arg_text(c, 1, &n, &bi);
  if (bi) fatal("4062##include(%S): defn(builtin) in pathname", s);
  // Only include treats a failure as fatal; sinclude ignores it.
  if (!include_file(s, n) && must) fatal_sys("4063##include(%S)", s);
}

void b_include(call *c) { do_include(c, true); }
void b_sinclude(call *c) { do_include(c, false); }

void b_syscmd(call *c) {
  int n;
  const char *s = arg_text(c, 1, &n, nullptr);
  // Pending output is flushed first so that it comes before the command's own.
  flush_output();
  int st = system(s);
  // A command ended by a signal gives 128 plus its number, so signal 9 becomes 137; a normal exit
  // gives its status. A -1 from system() comes out as 255.
  if ((st & 0x7f) || (st & 0xff) == 127) sysval = 128 + (st & 0x7f);
  else sysval = (st >> 8) & 0xff;
}

void b_sysval(call *) { q_num(sysval, 1); }

void b_maketemp(call *c) {
  int n;
  const char *s = arg_text(c, 1, &n, nullptr);
  const char *x = (const char *)memchr(s, 'X', (size_t)n);
  if (!x) {
    q_text(s, n);
    return;
  }
  int at = (int)(x - s), run = 0;
  while (at + run < n && s[at + run] == 'X') ++run;
  char digits[16];
  int nd = 0;
  unsigned long pid = (unsigned long)getpid();
  do {
    digits[nd++] = (char)('0' + pid % 10);
    pid /= 10;
  } while (pid);
  q_text(s, at);
  // digits holds the lowest digit first, so counting down writes the number in order, padded with
  // zeros or cut to its low digits: process 1234 gives 001234 for six X's and 34 for two.
  for (int i = run - 1; i >= 0; --i) q_char(i < nd ? digits[i] : '0');
  q_text(s + at + run, n - at - run);
}

void b_rp6exit(call *c) { finish((int)numeric_arg(c, 1, 0)); }

void b_rp6wrap(call *c) { wrap_add(copy_list(arg(c, 1), "rp6wrap defn")); }

void b_errprint(call *c) {
  print_list(stderr, arg(c, 1));
  fflush(stderr);
}

// A macro without a definition shows just its name and the colon.
void dump(macro *m) {
  put_bytes(m->name, (size_t)m->len, stdout);
  putc(':', stdout);
  if (m->defs) {
    putc('\t', stdout);
    print_list(stdout, m->defs->value);
  }
  putc('\n', stdout);
}

void b_dumpdef(call *c) {
  if (c->argc == 0) {
    for (int i = 0; i < 256; ++i)
      for (macro *m = table_chain(i); m; m = m->link) dump(m);
    return;
  }
  for (int i = 1; i <= c->nargs; ++i)
    if (macro *m = named(c, i)) dump(m);
}

// Naming macros sets bit 0 of their flags and turns trace_all off, so tracing narrows from
// everything to the flagged ones.
void b_traceon(call *c) {
  if (c->argc == 0) {
    trace_all = 1;
    return;
  }
  for (int i = 1; i <= c->nargs; ++i)
    if (macro *m = named(c, i)) m->flags |= 1;
  trace_all = 0;
}

// Ends trace_all even when names are given; clearing bit 0 leaves a macro's other flags alone.
void b_traceoff(call *c) {
  trace_all = 0;
  for (int i = 1; i <= c->nargs; ++i)
    if (macro *m = named(c, i)) m->flags &= (uint16_t)~1u;
}
}  // namespace

// The order matters within a run, since an element value is 256 plus the index here: define is 256
// and dnl 268. The null entry closes the table.
const builtin rp6_builtins[] = {
    {"define", b_define},       {"undefine", b_undefine}, {"defn", b_defn},
    {"pushdef", b_pushdef},     {"popdef", b_popdef},     {"ifdef", b_ifdef},
    {"shift", b_shift},         {"changequote", b_changequote},
    {"changecom", b_changecom}, {"divert", b_divert},     {"undivert", b_undivert},
    {"divnum", b_divnum},       {"dnl", b_dnl},           {"ifelse", b_ifelse},
    {"incr", b_incr},           {"decr", b_decr},         {"eval", b_eval},
    {"len", b_len},             {"index", b_index},       {"substr", b_substr},
    {"translit", b_translit},   {"include", b_include},   {"sinclude", b_sinclude},
    {"syscmd", b_syscmd},       {"sysval", b_sysval},     {"maketemp", b_maketemp},
    {"rp6exit", b_rp6exit},     {"rp6wrap", b_rp6wrap},   {"errprint", b_errprint},
    {"dumpdef", b_dumpdef},     {"traceon", b_traceon},   {"traceoff", b_traceoff},
    {nullptr, nullptr},
};
}  // namespace rp6
