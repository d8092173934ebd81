// Looking for literals before the program runs changes no result: random
// expressions built of strings, anchors, word boundaries, bracket sets and
// groups, under every mix of the compile flags, on random subjects that
// often hold the strings, give the same code and sub-matches with the
// shortcuts and without them, through regexec with each execution flag and
// through the substitution (which searches the rest of a text). The byte
// scan gives what a plain loop gives at every alignment.
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/regex.h>
#include "check.h"
#include "regex/regex_int.h"

namespace {
unsigned seed = 4242;
unsigned rnd(unsigned n) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) % n;
}

const char *const words[] = {"ab", "abc", "ba", "a", "b", "c", "a b", "zq", "A", "aB", "\n", "a\nb",
                             "-", "cab", "bab"};
const int nwords = sizeof words / sizeof *words;

void piece(char *&out, int depth, bool ere) {
  unsigned k = rnd(depth > 0 ? 12 : 9);
  const char *w;
  switch (k) {
    case 0: case 1: case 2: case 3:
      for (w = words[rnd(nwords)]; *w; w++) *out++ = *w;
      break;
    case 4: *out++ = '.'; break;
    case 5: memcpy(out, rnd(2) ? "[ab]" : "[^a]", 4); out += 4; break;
    case 6: memcpy(out, rnd(2) ? "\\<" : "\\>", 2); out += 2; return;
    case 7: *out++ = '^'; return;
    case 8: *out++ = '$'; return;
    default:
      memcpy(out, ere ? "(" : "\\(", ere ? 1 : 2);
      out += ere ? 1 : 2;
      piece(out, depth - 1, ere);
      if (ere && rnd(2)) {
        *out++ = '|';
        piece(out, depth - 1, ere);
      }
      memcpy(out, ere ? ")" : "\\)", ere ? 1 : 2);
      out += ere ? 1 : 2;
      break;
  }
  if (rnd(4) == 0) *out++ = '*';
}

void subject(char *s) {
  int len = (int)rnd(14), n = 0;
  while (n < len) {
    if (rnd(3) == 0) {
      for (const char *w = words[rnd(nwords)]; *w && n < len; w++) s[n++] = *w;
    } else {
      s[n++] = "abcAB \nz"[rnd(8)];
    }
  }
  s[n] = 0;
}

int compared = 0, differ = 0;

// The matcher as it is without its shortcuts, or as it is.
void plain(bool yes) {
  rx::shortcuts = !yes;
  rx::plainScan(yes);
}

// Every start alignment within a block, every length over a few blocks, the
// byte or literal sought at every place or absent, and a copy of the byte
// just past the end.
void scanAlignments() {
  static char buf[100];
  int bad = 0;
  for (int fast = 0; fast < 2; ++fast) {
    rx::plainScan(!fast);
    for (int at = 0; at < 16; ++at)
      for (int len = 0; len < 50; ++len) {
        memset(buf, 'x', sizeof buf);
        char *s = buf + at;
        s[len] = 0;
        s[len + 1] = 'y';
        bad += rx::scan(s, 'y') != s + len || rx::scan(s, 0) != s + len;
        static const unsigned char any[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0xe9};
        for (int k = 0; k < len; ++k) {
          s[k] = (char)0xe9;
          bad += rx::scan(s, 0xe9) != s + k;
          bad += rx::scan(s + k + 1, 0xe9) != s + len;
          for (unsigned n = 1; n <= 8; ++n)
            bad += rx::scanAny(s, any + 8 - n, n) != s + k || rx::scanAny(s + k + 1, any + 8 - n, n) != s + len;
          s[k] = 'x';
        }
        bad += rx::scanAny(s, (const unsigned char *)"y", 1) != s + len;
        // a literal whose key byte is each of its own, at every place, whole
        // or cut short by the end; a false start just before it, the whole
        // literal just after the end
        static const unsigned char lit[] = "qzy";
        for (unsigned key = 0; key < 3; ++key)
          for (int k = 0; k < len; ++k) {
            memcpy(s + k, "qzyq", 4);
            if (k > 0) s[k - 1] = (char)lit[key];
            s[len] = 0;
            memcpy(s + len + 1, "qzy", 3);  // beyond the end: not found
            const char *want = k + 3 <= len ? s + k : nullptr;
            bad += rx::findLit(s, lit, 3, key) != want;
            bad += rx::findLit(s + k + 1, lit, 3, key) != nullptr;
            memset(s, 'x', 54);
            s[len] = 0;
            s[len + 1] = 'y';
          }
      }
  }
  rx::plainScan(false);
  CHECK_EQ_INT(bad, 0);
}

void report(const char *what, const char *pat, int cflags, const char *subj, int eflags) {
  if (differ++ >= 10) return;
  char buf[64];
  snprintf(buf, sizeof buf, " (cflags %#x, eflags %#x) on \"", cflags, eflags);
  check::out(what);
  check::out(" differs: ");
  check::out(pat);
  check::out(buf);
  check::out(subj);
  check::out("\"\n");
}

bool same(int ra, int rb, const regmatch_t *a, const regmatch_t *b, int n) {
  if (ra != rb) return false;
  for (int i = 0; ra == 0 && i < n; ++i)
    if (a[i].rm_so != b[i].rm_so || a[i].rm_eo != b[i].rm_eo || a[i].rm_sp != b[i].rm_sp ||
        a[i].rm_ep != b[i].rm_ep)
      return false;
  return true;
}

void compare(regex_t *re, const char *pat, int cflags, const char *subj) {
  static const int eflags[] = {0, REG_NOTBOL, REG_NOTEOL, M_REG_NOSCAN, REG_NOTBOL | REG_NOTEOL};
  static const int sizes[] = {0, 1, 3, 12};
  for (int ef : eflags)
    for (int n : sizes) {
      regmatch_t a[12], b[12];
      plain(true);
      int ra = regexec(re, subj, n, n ? a : nullptr, ef);
      plain(false);
      int rb = regexec(re, subj, n, n ? b : nullptr, ef);
      ++compared;
      if (!same(ra, rb, a, b, (cflags & REG_NOSUB) ? 0 : n)) report("regexec", pat, cflags, subj, ef);
    }
  if (cflags & REG_NOSUB) return;
  char *ra = nullptr, *rb = nullptr;
  int wa = 0, wb = 0;
  plain(true);
  int ca = m_regsubst(re, "<&>", subj, &ra, 4, &wa);
  plain(false);
  int cb = m_regsubst(re, "<&>", subj, &rb, 4, &wb);
  ++compared;
  if (ca != cb || wa != wb || (ra && rb && strcmp(ra, rb) != 0) || !ra != !rb)
    report("m_regsubst", pat, cflags, subj, 0);
  free(rb);
  // the shortcuts with the byte-at-a-time scans
  rb = nullptr;
  wb = 0;
  rx::plainScan(true);
  cb = m_regsubst(re, "<&>", subj, &rb, 4, &wb);
  rx::plainScan(false);
  ++compared;
  if (ca != cb || wa != wb || (ra && rb && strcmp(ra, rb) != 0) || !ra != !rb)
    report("m_regsubst (plain scans)", pat, cflags, subj, 0);
  free(ra);
  free(rb);
}
}  // namespace

// Hand-picked edges: the literal at the very end, cut short by the end, a
// byte looked for first that lies beyond the end, a literal after a word
// boundary or a group's opening, the literal alone, programs anchored at the
// start, one bracket set or dot alone.
const char *const fixed[] = {
  "abc", "zq", "azq", "\\<ab", "\\(ab\\)c", "ab*", "b$", "a\nb", "c-", "^ab", "ab\\>", "A",
  "^\\(a\\|bc\\)", "^[^a]b", "^a*b", "[ab]", ".",
};

int main() {
  scanAlignments();
  static const int flagsets[] = {0, REG_EXTENDED, REG_ICASE, REG_NEWLINE, REG_NOSUB,
                                 REG_EXTENDED | REG_ICASE | REG_NEWLINE, M_REG_WHOLE};
  const int nfixed = sizeof fixed / sizeof *fixed;
  for (int t = 0; t < 3000 + nfixed; ++t) {
    int cflags = flagsets[rnd(sizeof flagsets / sizeof *flagsets)];
    char pat[512], *o = pat;
    if (t < nfixed) {
      strcpy(pat, fixed[t]);
    } else {
      int parts = 1 + (int)rnd(3);
      for (int i = 0; i < parts; ++i) piece(o, 2, cflags & REG_EXTENDED);
      *o = 0;
    }
    regex_t re;
    if (regcomp(&re, pat, cflags) != 0) continue;
    for (int s = 0; s < (t < nfixed ? 300 : 6); ++s) {
      char subj[32];
      subject(subj);
      compare(&re, pat, cflags, subj);
    }
    regfree(&re);
  }
  CHECK(compared > 80000);
  CHECK_EQ_INT(differ, 0);
  return CHECK_DONE();
}
