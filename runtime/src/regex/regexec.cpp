// regexec: runs the node program with a backtracking matcher and reports the
// leftmost match, the longest one at that position.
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

struct Exec {
  const char *string;
  const char *base;  // where the text really begins: string or before it
  bool notbol, noteol, newline, icase;
  regmatch_t *tab;   // working sub-matches
  unsigned ntab;     // entries of tab that are recorded
  Pair *bt;
  LoopRec *ls;
};

void report(regmatch_t *pm, size_t nmatch, const regmatch_t *from, unsigned nrec,
            const char *string) {
  for (size_t i = 0; i < nmatch; i++) {
    const char *sp = i < nrec ? from[i].rm_sp : nullptr;
    const char *ep = i < nrec ? from[i].rm_ep : nullptr;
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
}

bool prescan(const char *s, const char *must) {
  uchar c0 = must[0];
  int more = 0;
  while (more < 3 && must[1 + more]) more++;
  for (const char *q = s; (q = strchr(q, c0)); q++) {
    int i = 0;
    while (i < more && q[1 + i] == must[1 + i]) i++;
    if (i == more) return true;
  }
  return false;
}

int run(Exec &e, Node *start, size_t nmatch, regmatch_t *pmatch, regmatch_t *best) {
  Pair *bt = e.bt;
  int btp = 0;
  LoopRec *ls = e.ls;
  int lsp = 0;
  regmatch_t *tab = e.tab;
  const unsigned ntab = e.ntab;
  const char *const str = e.string;
  const char *const base = e.base;
  bool haveBest = false;
  // Backtracking is bounded, so that an expression with exponentially many
  // ways to match fails with REG_STACK instead of running for hours; each new
  // start position adds to the budget, a character given back by a
  // single-character loop costs a 32nd of a step and every node run forward
  // a 64th (a long pattern re-run after each backtrack is work too).
  unsigned long budget = 1ul << 24;
  unsigned giveBacks = 0, steps = 0;
  long bestLen = 0;
  const bool quick = nmatch == 0;

#define PUSH(word, pos)                          \
  do {                                           \
    if (btp >= NPAIRS) return REG_STACK;         \
    bt[btp].w = (uintptr_t)(word);               \
    bt[btp].s = (pos);                           \
    btp++;                                       \
  } while (0)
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

  PUSH(&failNode, nullptr);
  Node *n = start;
  const char *p = str;
  for (;;) {
    if ((++steps & 63) == 0 && --budget == 0) return REG_STACK;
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
        PUSH(n->next, p);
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
          while (*p && !bit(set, (uchar)*p)) p++;
          if (!*p) goto fail;
        }
        if (*p) PUSH(n, p + 1);
        n = n->next;
        continue;
      case SEARCHC: {
        const char *q = strchr(p, (int)n->value);
        if (!q) goto fail;
        p = q;
        if (*p) PUSH(n, p + 1);
        n = n->next;
        continue;
      }
      case SEARCHL: {
        const char *q = strchr(p, '\n');
        if (q) PUSH(n, q + 1);
        n = n->next;
        continue;
      }
      case LSIMPLE: {
        Node *cnt = n->next;
        const Node *item = (const Node *)n->value;
        uintptr_t cv = cnt->value;
        unsigned mn = cmin(cv);
        unsigned long limit = cunbounded(cv) ? ~0ul : cmax(cv);
        const uchar *q = (const uchar *)p;
        unsigned long k = 0;
        switch (item->kind) {
          case CHAR: {
            uchar ch = item->value;
            while (k < limit && *q == ch) q++, k++;
            break;
          }
          case ANY:
            if (e.newline)
              while (k < limit && *q && *q != '\n') q++, k++;
            else
              while (k < limit && *q) q++, k++;
            break;
          default:
            while (k < limit && matchOne(item, *q)) q++, k++;
            break;
        }
        if (k < mn) goto fail;
        if (k > mn) {
          // the loop's counter node marks the point that gives back
          PUSH(T_MINPOS, p + mn);
          PUSH(cnt, (const char *)q);
        }
        p = (const char *)q;
        n = cnt->next;
        continue;
      }
      case LSTART: {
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
        if (cmin(cv) == 0) PUSH(cnt->next, p);
        n = g->next;
        continue;
      }
      case LBACK: {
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
        if (count >= mn) PUSH(cnt->next, p);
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
        // any alternative left above the failure marker?
        int i = btp - 1;
        while ((bt[i].w & 3) != T_NODE) i--;
        if (bt[i].w == (uintptr_t)&failNode) {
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
        if (budget < ~0ul - 256) budget += 256;  // (a very long string must not wrap it)
      } else if (n->kind != LCOUNT) {
        if (--budget == 0) return REG_STACK;
      } else {
        // give the loop back one character; when what follows the loop is a
        // literal, straight back to the last place where it could begin
        if ((++giveBacks & 31) == 0 && --budget == 0) return REG_STACK;
        const char *minpos = bt[btp - 1].s;
        Node *after = n->next;
        int lit = after->kind == CHAR ? (int)after->value
                  : after->kind == STR ? ((const uchar *)after->value)[1] : -1;
        p--;
        if (lit >= 0)
          while (p > minpos && (uchar)*p != lit) p--;
        if (p > minpos)
          bt[btp++].s = p;
        else
          btp--;
        if (lit >= 0 && (uchar)*p != lit) continue;
        n = after;
      }
      break;
    }
  }
#undef PUSH
#undef SAVELOOP
}
}  // namespace

namespace rx {
// regexec on the text at string, which continues text beginning at base: the
// characters before string count for word boundaries and, with REG_NEWLINE,
// for line starts. Offsets are from string.
int execAt(const regex_t *preg, const char *base, const char *string, size_t nmatch,
           regmatch_t *pmatch, int eflags) {
  if (!preg || !preg->start || !string || !base || base > string) return REG_EFATAL;
  bool nosub = preg->cflags & REG_NOSUB;
  if (nmatch > 0 && !pmatch && !nosub) return REG_EFATAL;
  if (nosub) nmatch = 0;
  if ((preg->cflags & M_REG_MUST) && preg->must && !(eflags & (REG_NOTBOL | M_REG_NOSCAN)) &&
      !prescan(string, preg->must))
    return REG_NOMATCH;

  regmatch_t internal[NINTERNAL], internalBest[NINTERNAL];
  Exec e;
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
  int r = e.bt && e.ls ? run(e, (Node *)preg->start, nmatch, pmatch, best) : REG_ESPACE;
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
