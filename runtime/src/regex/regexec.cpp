// regexec: runs the node program with a backtracking matcher and reports the
// leftmost match, the longest one at that position.
//
// A call that has done a good deal of work starts to remember the states it
// has explored: the branch points (alternatives, loops and the places after
// a single-character loop) with the position and the state of the counted
// loops. Exploring a state explores everything that can follow it, so a
// state met again can only end as it did before (without a better match:
// none was found from it, or the longer ones were recorded already) and is
// not explored again; that keeps polynomial what would be exponential, and
// work done for one start position serves the next. One budget of work per
// call bounds the rest.
//
// The backtrack stack holds pairs (word, position). A word that is a node
// pointer (low bits 0) is a point to resume at; when that node is the
// counter of a single-character loop, resuming gives back one character of
// the loop. The other tags are undo records that backtracking replays on its
// way down: 1 an old sub-match start, 2 an old sub-match end, 3 a loop state
// kept on the loop stack (or, with bit 2 set, the lowest position of a
// single-character loop, just below its give-back point).
#include <stdlib.h>
#include <string.h>
#include <zeb/regex.h>
#include "regex_int.h"

using namespace rx;

namespace {
typedef unsigned char uchar;

enum { NPAIRS = 8192, NLOOPS = 4096, NINTERNAL = 10 };

struct Pair {
  uintptr_t w;
  const char *s;
};

struct LoopRec {
  Node *cnt, *guard;
  uintptr_t cval, gval;
};

enum { T_NODE = 0, T_SP = 1, T_EP = 2, T_LOOP = 3, T_MINPOS = 7 };

Node failNode = {END, nullptr, 0};

Pair sharedBt[NPAIRS];
LoopRec sharedLs[NLOOPS];
int stacksBusy;

inline bool matchOne(const Node *x, uchar ch) {
  switch (x->kind) {
    case CHAR: return ch == x->value;
    case CHARI: return ch == x->value || ch == otherCase(x->value);
    case ANY: return ch != 0;
    case SET: return ch != 0 && bit((const uchar *)x->value, ch);
    case NSET: return ch != 0 && !bit((const uchar *)x->value, ch);
  }
  return false;
}

// A literal to look for: its bytes (none is NUL) and the one looked for
// first.
struct Lit {
  const uchar *text = nullptr;
  unsigned len = 0, key = 0;

  // A string node's characters or a character node's one.
  void set(const Node *x) {
    if (x->kind == STR) {
      const uchar *t = (const uchar *)x->value;
      text = t + 1;
      len = t[0];
      key = t[len + 2];
    } else {
      text = (const uchar *)&x->value;
      len = 1;
      key = 0;
    }
  }

  // The first place at or after s where the literal stands, or NULL.
  const char *find(const char *s) const { return findLit(s, text, len, key); }
};

struct Exec {
  const char *string;
  const char *from;  // no match begins before this
  Lit lead;          // the literal every match begins with (length 0: none)
  bool shortcuts;    // the searches may look for several bytes at once
  const char *base;  // where the text really begins: string or before it
  bool notbol, noteol, newline, icase;
  regmatch_t *tab;   // working sub-matches
  unsigned ntab;     // entries of tab that are recorded
  Pair *bt;
  LoopRec *ls;
};

void report(regmatch_t *pm, size_t nmatch, const regmatch_t *from, unsigned nrec,
            const char *string) {
  size_t i = 0;
  for (; i < nmatch && i < nrec; i++) {
    const char *sp = from[i].rm_sp;
    const char *ep = from[i].rm_ep;
    if (sp && ep) {
      pm[i].rm_sp = sp;
      pm[i].rm_ep = ep;
      pm[i].rm_so = (regoff_t)(sp - string);
      pm[i].rm_eo = (regoff_t)(ep - string);
    } else {
      pm[i].rm_sp = pm[i].rm_ep = nullptr;
      pm[i].rm_so = pm[i].rm_eo = -1;
    }
  }
  for (; i < nmatch; i++) {
    pm[i].rm_sp = pm[i].rm_ep = nullptr;
    pm[i].rm_so = pm[i].rm_eo = -1;
  }
}

// Work done before the call begins to remember states; the work one call may
// do: BUDGET, and when that is reached, as much again as PER_BYTE for each
// byte of the string (a long string takes long even for a plain pattern).
constexpr unsigned long MEMO_AFTER = 200000;
constexpr unsigned long BUDGET = 40000000;
constexpr unsigned long PER_BYTE = 256;

// Whether the item of a single-character loop takes ch.
inline bool takes(const Node *item, uchar ch, bool newline) {
  if (item->kind == ANY) return ch && !(newline && ch == '\n');
  return matchOne(item, ch);
}

// The states explored so far. A state is a branch point (a node), a
// position, and the counts of the counted loops (each cut to what the loop
// can still tell apart) with whether each loop's current iteration is empty
// so far. Without counted loops the states are bits of one bitmap per
// branch point; with them, entries of a hash set of bounded size (once it is
// full, new states are explored without being remembered).
struct Memo {
  const char *str;
  size_t len;                 // positions 0..len
  struct Slot {
    const Node *n;
    unsigned id;
  };
  Slot *map = nullptr;        // node -> branch point id
  unsigned mapmask = 0;
  unsigned npoints = 0;
  struct Loop {
    const Node *cnt, *guard;
  };
  Loop *loops = nullptr;
  unsigned nloops = 0;
  unsigned *bits = nullptr;   // without counted loops
  unsigned words = 0;         // per branch point
  struct Entry {
    unsigned long long key;
    unsigned pos;
    unsigned id;              // id + 1; 0: empty
  };
  Entry *set = nullptr;       // with counted loops
  unsigned setmask = 0, used = 0;

  void release() {
    free(map);
    free(loops);
    free(bits);
    free(set);
  }

  bool plain() const { return nloops == 0; }

  unsigned idof(const Node *n) const {
    unsigned h = ((unsigned)(uintptr_t)n >> 2) * 0x9e3779b1u;
    for (unsigned i = h & mapmask;; i = (i + 1) & mapmask)
      if (map[i].n == n) return map[i].id;
  }

  unsigned long long loopkey(const char *p) const {
    unsigned long long k = 0;
    for (unsigned i = 0; i < nloops; ++i) {
      uintptr_t cv = loops[i].cnt->value;
      unsigned c = ccount(cv), mn = cmin(cv);
      if (cunbounded(cv)) {
        unsigned top = mn > 1 ? mn : 1;
        if (c > top) c = top;
      }
      unsigned part = c << 1 | (loops[i].guard->value == (uintptr_t)p);
      k = nloops <= 7 ? k << 9 | part : (k ^ part) * 0x100000001b3ull;
    }
    return k;
  }

  // Whether the state was explored before; marks it when not.
  bool seen(const Node *n, const char *p, bool mark = true) {
    unsigned id = idof(n), pos = (unsigned)(p - str);
    if (bits) {
      unsigned *w = bits + (size_t)id * words + (pos >> 5);
      unsigned b = 1u << (pos & 31);
      if (*w & b) return true;
      if (mark) *w |= b;
      return false;
    }
    unsigned long long key = loopkey(p);
    unsigned h = (unsigned)((key * 0x9e3779b97f4a7c15ull) >> 32) ^ (pos * 0x85ebca6bu) ^ (id * 0xc2b2ae35u);
    for (unsigned i = h & setmask;; i = (i + 1) & setmask) {
      Entry &x = set[i];
      if (x.id == 0) {
        // Three quarters full: explore on without remembering.
        if (mark && used < setmask / 4 * 3) {
          x.key = key;
          x.pos = pos;
          x.id = id + 1;
          ++used;
        }
        return false;
      }
      if (x.id == id + 1 && x.pos == pos && x.key == key) return true;
    }
  }

  // The lowest position from p on at which n was entered (bitmaps only), or
  // NULL.
  const char *next_seen(const Node *n, const char *p) const {
    unsigned pos = (unsigned)(p - str);
    if (pos > len) return nullptr;
    const unsigned *row = bits + (size_t)idof(n) * words;
    unsigned w = pos >> 5;
    unsigned m = row[w] & (~0u << (pos & 31));
    while (!m && ++w < words) m = row[w];
    return m ? str + ((w << 5) | (unsigned)__builtin_ctz(m)) : nullptr;
  }

  // Sets the memo up for the program; false when it cannot serve (a
  // back-reference makes the sub-matches part of the state) or memory runs
  // short.
  bool build(const regex_t *preg, const char *string) {
    str = string;
    len = strlen(string);
    unsigned nodes = 0;
    for (Block *b = (Block *)preg->blocks; b; b = b->next)
      for (Node &x : b->node) {
        if (x.kind == BACKREF) return false;
        if (x.kind == ALT || x.kind == LSIMPLE || x.kind == LCOUNT || x.kind == LSTART || x.kind == LBACK) ++nodes;
        if (x.kind == LSTART) ++nloops;
      }
    unsigned size = 16;
    while (size < 2 * nodes) size <<= 1;
    map = (Slot *)calloc(size, sizeof *map);
    loops = (Loop *)malloc((nloops ? nloops : 1) * sizeof *loops);
    if (!map || !loops) return false;
    mapmask = size - 1;
    unsigned l = 0;
    for (Block *b = (Block *)preg->blocks; b; b = b->next)
      for (Node &x : b->node) {
        if (x.kind == LSTART) loops[l++] = {(const Node *)x.value, x.next};
        if (!(x.kind == ALT || x.kind == LSIMPLE || x.kind == LCOUNT || x.kind == LSTART || x.kind == LBACK))
          continue;
        unsigned h = ((unsigned)(uintptr_t)&x >> 2) * 0x9e3779b1u;
        unsigned i = h & mapmask;
        while (map[i].n) i = (i + 1) & mapmask;
        map[i] = {&x, npoints++};
      }
    if (plain()) {
      words = (unsigned)((len + 1 + 31) / 32);
      if ((unsigned long long)npoints * words > (1u << 20)) return false;   // 4 MB at most
      size_t n = (size_t)npoints * words;
      bits = (unsigned *)calloc(n ? n : 1, sizeof *bits);
      return bits != nullptr;
    }
    unsigned entries = 1u << 16;
    set = (Entry *)calloc(entries, sizeof *set);
    setmask = entries - 1;
    return set != nullptr;
  }
};

// Makes the memo for the call; NULL when it cannot serve.
Memo *start_memo(Memo *&owned, const regex_t *preg, const char *str) {
  Memo *m = (Memo *)malloc(sizeof(Memo));
  if (!m) return nullptr;
  *m = Memo();
  owned = m;
  return m->build(preg, str) ? m : nullptr;
}

// Raises the budget once by PER_BYTE for each byte of the string: false when
// that was done already (or the string is too long to count on).
bool extend(unsigned long &budget, bool &extended, const char *str) {
  if (extended) return false;
  extended = true;
  size_t len = strlen(str);
  unsigned long more = len < (~0ul - budget) / PER_BYTE ? (unsigned long)len * PER_BYTE : ~0ul - budget;
  budget += more;
  return more > 0;
}

int run(Exec &e, const regex_t *preg, Node *start, size_t nmatch, regmatch_t *pmatch, regmatch_t *best) {
  Pair *bt = e.bt;
  int btp = 0;
  LoopRec *ls = e.ls;
  int lsp = 0;
  regmatch_t *tab = e.tab;
  const unsigned ntab = e.ntab;
  const char *const str = e.string;
  const char *const base = e.base;
  bool haveBest = false;
  unsigned long work = 0;   // nodes run forward, resume points taken, characters given back
  unsigned long budget = BUDGET;
  bool extended = false;
  // The memo, made when the work reaches memo_after and given back when the
  // call returns.
  struct Owner {
    Memo *m = nullptr;
    ~Owner() {
      if (m) {
        m->release();
        free(m);
      }
    }
  } owner;
  Memo *memo = nullptr;
  bool triedmemo = false;
  // The next amount of work at which the memo starts or the budget is
  // looked at.
  unsigned long checkpoint = rx::memo_after < budget ? rx::memo_after : budget;
  long bestLen = 0;
  const bool quick = nmatch == 0;
  int alts = 0;             // resume points on the stack, the failure marker included

#define PUSH(word, pos)                          \
  do {                                           \
    if (btp >= NPAIRS) return REG_STACK;         \
    bt[btp].w = (uintptr_t)(word);               \
    bt[btp].s = (pos);                           \
    btp++;                                       \
  } while (0)
// A resume point: a node to go on at.
#define PUSHNODE(node, pos)                      \
  do {                                           \
    PUSH(node, pos);                             \
    alts++;                                      \
  } while (0)
#define CHECKPOINT()                                               \
  do {                                                             \
    if (!triedmemo && work >= rx::memo_after) {                    \
      triedmemo = true;                                            \
      memo = start_memo(owner.m, preg, str);                       \
    }                                                              \
    if (work > budget && !extend(budget, extended, str)) return REG_STACK; \
    checkpoint = !triedmemo && rx::memo_after < budget ? rx::memo_after : budget + 1; \
  } while (0)
// A state explored before ends as it did then: back to the latest resume
// point (unless it is the last way left, whose match the report may take).
#define SEEN(node, pos) (memo && memo->seen((node), (pos)) && alts > 1)
#define SAVELOOP(c, g)                           \
  do {                                           \
    if (lsp >= NLOOPS) return REG_STACK;         \
    ls[lsp].cnt = (c);                           \
    ls[lsp].guard = (g);                         \
    ls[lsp].cval = (c)->value;                   \
    ls[lsp].gval = (g)->value;                   \
    lsp++;                                       \
    PUSH(T_LOOP, nullptr);                       \
  } while (0)

  PUSHNODE(&failNode, nullptr);
  Node *n = start;
  const char *p = e.from;
  for (;;) {
    if (++work >= checkpoint) CHECKPOINT();
    switch (n->kind) {
      case CHAR:
        if ((uchar)*p != n->value) goto fail;
        p++;
        n = n->next;
        continue;
      case CHARI:
        if ((uchar)*p != n->value && (uchar)*p != otherCase(n->value)) goto fail;
        p++;
        n = n->next;
        continue;
      case STR: {
        const uchar *t = (const uchar *)n->value;
        unsigned len = t[0];
        const uchar *q = (const uchar *)p;
        for (unsigned i = 1; i <= len; i++)
          if (*q++ != t[i]) goto fail;
        p = (const char *)q;
        n = n->next;
        continue;
      }
      case ANY:
        if (!*p || (e.newline && *p == '\n')) goto fail;
        p++;
        n = n->next;
        continue;
      case SET:
      case NSET:
        if (!matchOne(n, (uchar)*p)) goto fail;
        p++;
        n = n->next;
        continue;
      case BOL:
        if (p == base ? e.notbol : !(e.newline && p[-1] == '\n')) goto fail;
        n = n->next;
        continue;
      case EOL:
        if (*p ? !(e.newline && *p == '\n') : e.noteol) goto fail;
        n = n->next;
        continue;
      case BOUND: {
        bool before = p > base && isword((uchar)p[-1]);
        bool after = *p && isword((uchar)*p);
        if (n->value == 0 ? (before || !after) : (!before || after)) goto fail;
        n = n->next;
        continue;
      }
      case EMPTY:
        n = n->next;
        continue;
      case ALT:
        if (SEEN(n, p)) goto fail;
        PUSHNODE(n->next, p);
        n = (Node *)n->value;
        continue;
      case NOALT:
        goto fail;
      case OPEN: {
        unsigned k = n->value;
        if (k < ntab && tab[k].rm_sp != p) {
          PUSH((k << 2) | T_SP, tab[k].rm_sp);
          tab[k].rm_sp = p;
        }
        n = n->next;
        continue;
      }
      case CLOSE: {
        unsigned k = n->value;
        if (k < ntab && tab[k].rm_ep != p) {
          PUSH((k << 2) | T_EP, tab[k].rm_ep);
          tab[k].rm_ep = p;
        }
        n = n->next;
        continue;
      }
      case CLEAR: {
        unsigned last = n->value >> 16;
        if (last >= ntab) last = ntab - 1;
        for (unsigned k = n->value & 0xffff; k <= last; k++) {
          if (tab[k].rm_sp) {
            PUSH((k << 2) | T_SP, tab[k].rm_sp);
            tab[k].rm_sp = nullptr;
          }
          if (tab[k].rm_ep) {
            PUSH((k << 2) | T_EP, tab[k].rm_ep);
            tab[k].rm_ep = nullptr;
          }
        }
        n = n->next;
        continue;
      }
      case BACKREF: {
        unsigned k = n->value;
        if (k >= ntab || !tab[k].rm_sp || !tab[k].rm_ep) goto fail;
        const uchar *a = (const uchar *)tab[k].rm_sp, *b = (const uchar *)tab[k].rm_ep;
        const uchar *q = (const uchar *)p;
        for (; a < b; a++, q++) {
          if (*q == *a) continue;
          if (e.icase && *q && isletter(*a) && *q == otherCase(*a)) continue;
          goto fail;
        }
        p = (const char *)q;
        n = n->next;
        continue;
      }
      case SEARCH:
        if (n->value) {
          // skip the bytes no match begins with; none begins at the end
          const uchar *set = (const uchar *)n->value;
          // a few bytes one at a time, then (for a set of a few bytes) the
          // wide scan: most starts are near
          const char *near = p + 8;
          while (*p && !bit(set, (uchar)*p) && p < near) p++;
          if (*p && !bit(set, (uchar)*p)) {
            if (set[32] && e.shortcuts)
              p = scanAny(p, set + 33, set[32]);
            else
              while (*p && !bit(set, (uchar)*p)) p++;
          }
          if (!*p) goto fail;
        }
        if (*p) PUSHNODE(n, p + 1);
        n = n->next;
        continue;
      case SEARCHC: {
        const char *q = e.lead.len > 1 ? e.lead.find(p) : scan(p, (uchar)n->value);
        if (!q || (!*q && n->value)) goto fail;
        p = q;
        if (*p) PUSHNODE(n, p + 1);
        n = n->next;
        continue;
      }
      case SEARCHL: {
        const char *q = scan(p, '\n');
        if (*q) PUSHNODE(n, q + 1);
        n = n->next;
        continue;
      }
      case LSIMPLE: {
        Node *cnt = n->next;
        const Node *item = (const Node *)n->value;
        if (SEEN(n, p)) goto fail;
        uintptr_t cv = cnt->value;
        unsigned mn = cmin(cv);
        unsigned long limit = cunbounded(cv) ? ~0ul : cmax(cv);
        // Without counted loops, what a loop can reach depends on where it
        // starts alone. Entered one character after a place where it was
        // entered before and took that character, it reaches nothing new
        // (unless a bound cut it short then).
        bool chain = memo && memo->plain() && alts > 1;
        bool later = chain && p > str && takes(item, (uchar)p[-1], e.newline) && memo->seen(n, p - 1, false);
        if (later && limit == ~0ul) goto fail;
        // Entered before a place where it was entered before, and taking
        // every character up to it, it reaches anew only the places before
        // that entry's own first one.
        const char *ahead = chain && !later ? memo->next_seen(n, p + 1) : nullptr;
        unsigned long stop = limit;
        if (ahead && (unsigned long)(ahead - p) + mn < stop) stop = (unsigned long)(ahead - p) + mn;
        const uchar *q = (const uchar *)p;
        unsigned long k = 0;
        switch (item->kind) {
          case CHAR: {
            uchar ch = item->value;
            while (k < stop && *q == ch) q++, k++;
            break;
          }
          case ANY:
            if (e.newline)
              while (k < stop && *q && *q != '\n') q++, k++;
            else
              while (k < stop && *q) q++, k++;
            break;
          default:
            while (k < stop && matchOne(item, *q)) q++, k++;
            break;
        }
        if (later && k < limit) goto fail;
        if (ahead && k >= (unsigned long)(ahead - p)) {
          unsigned long top = (unsigned long)(ahead - p) + mn;   // reached from the entry ahead
          if (top == 0 || top - 1 < mn) goto fail;
          if (k > top - 1) {
            k = top - 1;
            q = (const uchar *)p + k;
          }
        }
        work += k;
        if (k < mn) goto fail;
        if (k > mn) {
          // the loop's counter node marks the point that gives back
          PUSH(T_MINPOS, p + mn);
          PUSHNODE(cnt, (const char *)q);
        }
        p = (const char *)q;
        if (SEEN(cnt, p)) goto fail;
        n = cnt->next;
        continue;
      }
      case LSTART: {
        if (SEEN(n, p)) goto fail;
        Node *cnt = (Node *)n->value;
        Node *g = n->next;
        uintptr_t cv = cnt->value;
        SAVELOOP(cnt, g);
        cnt->value = cpack(cmin(cv), cmax(cv), 0, cunbounded(cv));
        g->value = (uintptr_t)p;
        if (!cunbounded(cv) && cmax(cv) == 0) {
          n = cnt->next;
          continue;
        }
        if (cmin(cv) == 0) PUSHNODE(cnt->next, p);
        n = g->next;
        continue;
      }
      case LBACK: {
        if (SEEN(n, p)) goto fail;
        Node *g = (Node *)n->value;
        Node *cnt = n->next;
        uintptr_t cv = cnt->value;
        unsigned count = ccount(cv), mn = cmin(cv);
        // an empty iteration adds nothing once the minimum is met
        if (p == (const char *)g->value && count >= 1 && count >= mn) goto fail;
        SAVELOOP(cnt, g);
        g->value = (uintptr_t)p;
        if (count < 255) count++;
        cnt->value = cpack(mn, cmax(cv), count, cunbounded(cv));
        if (!cunbounded(cv) && count >= cmax(cv)) {
          n = cnt->next;
          continue;
        }
        if (count >= mn) PUSHNODE(cnt->next, p);
        n = g->next;
        continue;
      }
      case LGUARD:
      case LCOUNT:
        n = n->next;
        continue;
      case END: {
        if (quick) return 0;
        long len = tab[0].rm_ep - tab[0].rm_sp;
        if (alts == 1) {
          // no alternative left above the failure marker
          if (!haveBest || len >= bestLen)
            report(pmatch, nmatch, tab, ntab, str);
          else
            report(pmatch, nmatch, best, ntab, str);
          return 0;
        }
        if (!haveBest || len > bestLen) {
          memcpy(best, tab, ntab * sizeof *tab);
          haveBest = true;
          bestLen = len;
        }
        goto fail;
      }
      default:
        return REG_EFATAL;
    }

  fail:
    for (;;) {
      Pair top = bt[--btp];
      switch (top.w & 7) {
        case T_SP:
        case T_SP | 4:
          tab[top.w >> 2].rm_sp = top.s;
          continue;
        case T_EP:
        case T_EP | 4:
          tab[top.w >> 2].rm_ep = top.s;
          continue;
        case T_LOOP: {
          LoopRec &r = ls[--lsp];
          r.cnt->value = r.cval;
          r.guard->value = r.gval;
          continue;
        }
        case T_MINPOS:
          continue;
      }
      n = (Node *)top.w;
      p = top.s;
      --alts;
      if (++work >= checkpoint) CHECKPOINT();
      if (n == &failNode) {
        if (haveBest) {
          report(pmatch, nmatch, best, ntab, str);
          return 0;
        }
        return REG_NOMATCH;
      }
      if (n->kind == SEARCH || n->kind == SEARCHC || n->kind == SEARCHL) {
        if (haveBest) {
          report(pmatch, nmatch, best, ntab, str);
          return 0;
        }
      } else if (n->kind == LCOUNT) {
        // give the loop back one character; when what follows the loop is a
        // literal, straight back to the last place where it could begin
        const char *minpos = bt[btp - 1].s;
        Node *after = n->next;
        int lit = after->kind == CHAR ? (int)after->value
                  : after->kind == STR ? ((const uchar *)after->value)[1] : -1;
        p--;
        if (lit >= 0)
          while (p > minpos && (uchar)*p != lit) p--;
        if (p > minpos) {
          bt[btp++].s = p;
          ++alts;
        } else {
          btp--;
        }
        if (lit >= 0 && (uchar)*p != lit) continue;
        if (SEEN(n, p)) continue;
        n = after;
      }
      break;
    }
  }
#undef PUSH
#undef PUSHNODE
#undef SAVELOOP
#undef SEEN
#undef CHECKPOINT
}
}  // namespace

namespace rx {
unsigned long memo_after = MEMO_AFTER;
bool shortcuts = true;

bool literalAlone(const regex_t *preg, Literal *lit) {
  if (!rx::shortcuts || !preg || !preg->start) return false;
  const Node *start = (const Node *)preg->start;
  if (start->kind != SEARCHC) return false;
  const Node *open = start->next, *x = open->next;
  if (open->kind != OPEN || open->value != 0 || (x->kind != STR && x->kind != CHAR)) return false;
  const Node *close = x->next;
  if (close->kind != CLOSE || close->value != 0 || close->next->kind != END || close->next->value != 1)
    return false;
  Lit l;
  l.set(x);
  lit->text = l.text;
  lit->len = l.len;
  lit->key = l.key;
  return true;
}

// regexec on the text at string, which continues text beginning at base: the
// characters before string count for word boundaries and, with REG_NEWLINE,
// for line starts. Offsets are from string.
int execAt(const regex_t *preg, const char *base, const char *string, size_t nmatch,
           regmatch_t *pmatch, int eflags) {
  if (!preg || !preg->start || !string || !base || base > string) return REG_EFATAL;
  bool nosub = preg->cflags & REG_NOSUB;
  if (nmatch > 0 && !pmatch && !nosub) return REG_EFATAL;
  if (nosub) nmatch = 0;
  const Node *start = (const Node *)preg->start;
  Literal alone;
  if (literalAlone(preg, &alone)) {
    // the program is the literal alone: its first place is the match
    const char *at = findLit(string, alone.text, alone.len, alone.key);
    if (!at) return REG_NOMATCH;
    regmatch_t whole;
    whole.rm_sp = at;
    whole.rm_ep = at + alone.len;
    report(pmatch, nmatch, &whole, 1, string);
    return 0;
  }
  Exec e;
  e.from = string;
  e.shortcuts = rx::shortcuts;
  // A program whose matches begin with a literal (the first node that takes
  // characters is a string or a character): a match can begin only where
  // the literal stands.
  const Node *first = nullptr;
  if (start->kind == SEARCHC && rx::shortcuts) {
    const Node *x = start->next->next;
    while (x->kind == EMPTY || x->kind == BOUND || x->kind == OPEN || x->kind == CLEAR) x = x->next;
    if (x->kind == STR || x->kind == CHAR) {
      first = x;
      e.lead.set(x);
    }
  }
  if (start->kind == OPEN && start->next->kind == BOL && start->next->value && rx::shortcuts &&
      !bit((const uchar *)start->next->value, (uchar)*string))
    return REG_NOMATCH;   // anchored at the start, which no match begins with
  if (start->kind == SEARCH && rx::shortcuts) {
    // A program that is one single-character item alone: its first place
    // is the match.
    const Node *x = start->next->next, *close = x->next;
    if ((x->kind == SET || x->kind == NSET || x->kind == ANY || x->kind == CHARI) &&
        close->kind == CLOSE && close->value == 0 && close->next->kind == END && close->next->value == 1) {
      const uchar *set = (const uchar *)start->value;
      const bool newline = preg->cflags & REG_NEWLINE;
      const char *q = string;
      if (set && set[32]) {
        q = scanAny(q, set + 33, set[32]);
      } else {
        while (*q && !takes(x, (uchar)*q, newline)) q++;
      }
      if (!*q) return REG_NOMATCH;
      regmatch_t whole;
      whole.rm_sp = q;
      whole.rm_ep = q + 1;
      report(pmatch, nmatch, &whole, 1, string);
      return 0;
    }
  }
  // The literal that every match holds: without it, no match. A match lies
  // within the string whatever the flags say, so the test holds with
  // REG_NOTBOL too.
  unsigned mlen, mkey;
  const char *must = m_regmust(preg, &mlen, &mkey);
  if (must && !(eflags & M_REG_NOSCAN) && (!first || must != (const char *)e.lead.text) &&
      !findLit(string, (const uchar *)must, mlen, mkey))
    return REG_NOMATCH;
  if (first) {
    const char *at = e.lead.find(string);
    if (!at) return REG_NOMATCH;
    e.from = at;
  }

  regmatch_t internal[NINTERNAL], internalBest[NINTERNAL];
  e.string = string;
  e.base = base;
  e.notbol = eflags & REG_NOTBOL;
  e.noteol = eflags & REG_NOTEOL;
  e.newline = preg->cflags & REG_NEWLINE;
  e.icase = preg->cflags & REG_ICASE;
  unsigned want = (unsigned)preg->re_nsub + 1;
  regmatch_t *best = internalBest;
  if (nmatch < NINTERNAL) {
    e.tab = internal;
    e.ntab = want < NINTERNAL ? want : NINTERNAL;
  } else {
    e.tab = pmatch;
    e.ntab = want < nmatch ? want : (unsigned)nmatch;
    if (e.ntab > NINTERNAL) {
      best = (regmatch_t *)malloc(e.ntab * sizeof *best);
      if (!best) return REG_ESPACE;
    }
  }
  for (unsigned i = 0; i < e.ntab; i++) e.tab[i].rm_sp = e.tab[i].rm_ep = nullptr;
  // The stacks are large: one static pair of them serves every call but one
  // made while another runs (on the console control thread, say), which
  // takes its own from the heap.
  bool shared = __atomic_exchange_n(&stacksBusy, 1, __ATOMIC_ACQUIRE) == 0;
  if (shared) {
    e.bt = sharedBt;
    e.ls = sharedLs;
  } else {
    e.bt = (Pair *)malloc(NPAIRS * sizeof(Pair));
    e.ls = (LoopRec *)malloc(NLOOPS * sizeof(LoopRec));
  }
  int r = e.bt && e.ls ? run(e, preg, (Node *)preg->start, nmatch, pmatch, best) : REG_ESPACE;
  if (shared) {
    __atomic_store_n(&stacksBusy, 0, __ATOMIC_RELEASE);
  } else {
    free(e.bt);
    free(e.ls);
  }
  if (best != internalBest) free(best);
  return r;
}
}  // namespace rx

extern "C" int regexec(const regex_t *preg, const char *string, size_t nmatch,
                       regmatch_t *pmatch, int eflags) {
  return rx::execAt(preg, string, string, nmatch, pmatch, eflags);
}
