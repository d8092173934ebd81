// Remembering explored states changes no result: random expressions over a
// small alphabet, run on random subjects once with the memo from the first
// step and once without it, give the same code and the same sub-matches.
#include <regex.h>
#include <stdio.h>
#include <string.h>
#include "check.h"
#include "regex/regex_int.h"

namespace {
unsigned seed = 12345;
unsigned rnd(unsigned n) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) % n;
}

// An expression of about depth levels, written into out.
void expr(char *&out, int depth) {
  int parts = 1 + (int)rnd(3);
  for (int i = 0; i < parts; ++i) {
    unsigned k = depth > 0 ? rnd(7) : rnd(4);
    switch (k) {
      case 0: *out++ = 'a'; break;
      case 1: *out++ = 'b'; break;
      case 2: *out++ = '.'; break;
      case 3: memcpy(out, "[ab]", 4); out += 4; break;
      case 4:
      case 5:
        *out++ = '(';
        expr(out, depth - 1);
        if (rnd(2)) {
          *out++ = '|';
          expr(out, depth - 1);
        }
        *out++ = ')';
        break;
      default: *out++ = 'c'; break;
    }
    switch (rnd(8)) {
      case 0: *out++ = '*'; break;
      case 1: *out++ = '+'; break;
      case 2: *out++ = '?'; break;
      case 3: out += sprintf(out, "{%u,%u}", rnd(2), 1 + rnd(3)); break;
      case 4: out += sprintf(out, "{%u}", rnd(3)); break;
      default: break;
    }
  }
}
}  // namespace

// Loops that may run empty, entered at different places by alternatives.
const char *const fixed[] = {
  "(a|)(b*)*c", "(a|)(b*)*", "(a*)*b", "(a?){2,3}b", "((a|b)*)*c", "(a|b|)*c", "(|a)+b",
  "(a|ab)(c|bcd)(d*)", "(a*)+(b*)*", "(.)(a|)*", "((a)|b)*a", "(a*){2}(b|)*a",
};

int main() {
  int compared = 0, differ = 0;
  const int nfixed = sizeof fixed / sizeof *fixed;
  for (int t = 0; t < 1500 + nfixed; ++t) {
    char pat[512], *o = pat;
    if (t < nfixed) {
      strcpy(pat, fixed[t]);
    } else {
      expr(o, 3);
      *o = 0;
    }
    regex_t re;
    if (regcomp(&re, pat, REG_EXTENDED) != 0) continue;
    for (int s = 0; s < (t < nfixed ? 200 : 4); ++s) {
      char subj[16];
      int len = (int)rnd(13);
      for (int i = 0; i < len; ++i) subj[i] = "abc"[rnd(3)];
      subj[len] = 0;
      regmatch_t a[10], b[10];
      rx::memo_after = ~0ul;
      int ra = regexec(&re, subj, 10, a, 0);
      rx::memo_after = 0;
      int rb = regexec(&re, subj, 10, b, 0);
      if (ra == REG_STACK || rb == REG_STACK) continue;
      ++compared;
      bool same = ra == rb;
      for (int i = 0; same && ra == 0 && i < 10; ++i)
        same = a[i].rm_so == b[i].rm_so && a[i].rm_eo == b[i].rm_eo;
      if (!same && differ++ < 10) {
        check::out("differs: ");
        check::out(pat);
        check::out(" on \"");
        check::out(subj);
        check::out("\"\n");
      }
    }
    regfree(&re);
  }
  rx::memo_after = 200000;
  CHECK(compared > 3000);
  CHECK_EQ_INT(differ, 0);
  return CHECK_DONE();
}
