// m_regsubst (growing buffer) and m_regsub (fixed buffer): the same table
// through both, then the limits of each.
#include <regex.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/regex.h>
#include <zeb/win32.h>
#include "check.h"

namespace {
struct Case {
  const char *pat;
  int cflags;
  const char *repl;
  const char *subject;
  int which;       // 0 every match, n only the n-th
  int result;
  int replaced;    // *which on return
  const char *out;
};

const Case cases[] = {
  {"x*", 0, "-", "abc", 0, 0, 4, "-a-b-c-"},
  {"x*", 0, "-", "", 0, 0, 1, "-"},
  {"a", 0, "b", "banana", 0, 0, 3, "bbnbnb"},
  {"a", 0, "b", "banana", 2, 0, 1, "banbna"},
  {"a", 0, "b", "banana", 3, 0, 1, "bananb"},
  {"a", 0, "b", "banana", 4, 1, 0, "banana"},
  {"z", 0, "y", "banana", 0, 1, 0, "banana"},
  {"an", 0, "[&]", "banana", 0, 0, 2, "b[an][an]a"},
  {"an", 0, "&&", "banana", 1, 0, 1, "bananana"},
  {"\\(a\\)\\(n\\)", 0, "\\2\\1", "banana", 0, 0, 2, "bnanaa"},
  {"(a)|b", REG_EXTENDED, "<\\1>", "abc", 0, 0, 2, "<a><>c"},
  {"a", 0, "\\&", "xay", 0, 0, 1, "x&y"},
  {"a", 0, "\\\\", "xay", 0, 0, 1, "x\\y"},
  {"a", 0, "\\n", "xay", 0, 0, 1, "xny"},
  {"a", 0, "q\\", "xay", 0, 0, 1, "xq\\y"},
  {"a", 0, "", "aaa", 0, 0, 3, ""},
  {"^a", 0, "b", "aaa", 0, 0, 1, "baa"},
  {"a$", 0, "b", "aaa", 0, 0, 1, "aab"},
  // an empty match right after a non-empty one is replaced too
  {"b*", 0, "-", "abbc", 0, 0, 4, "-a--c-"},
  {"[0-9]+", REG_EXTENDED, "(&)", "a1b22c333", 0, 0, 3, "a(1)b(22)c(333)"},
  {"[0-9]+", REG_EXTENDED, "(&)", "a1b22c333", 2, 0, 1, "a1b(22)c333"},
  {"$", 0, "!", "abc", 0, 0, 1, "abc!"},
  {"(x*)(y)", REG_EXTENDED, "\\2\\1\\9", "axyxxyb", 0, 0, 2, "ayxyxxb"},
  // the text before each later search still counts for word boundaries
  {"\\<a", 0, "x", "aa a", 0, 0, 2, "xa x"},
  {"\\<a", REG_ICASE, "x", "AaA", 0, 0, 1, "xaA"},
  {"a\\>", 0, "x", "aa a", 0, 0, 2, "ax x"},
  {"^a", REG_NEWLINE, "x", "aa\na", 0, 0, 2, "xa\nx"},
};

void growing() {
  for (const Case &k : cases) {
    regex_t re;
    if (regcomp(&re, k.pat, k.cflags) != 0) {
      check::fail(__FILE__, __LINE__, k.pat);
      continue;
    }
    for (int init = 1; init <= 64; init *= 8) {
      char *out = nullptr;
      int which = k.which;
      int r = m_regsubst(&re, k.repl, k.subject, &out, init, &which);
      if (r != k.result || which != k.replaced || !out || strcmp(out, k.out) != 0) {
        check::fail(__FILE__, __LINE__, k.pat);
        check::out("    m_regsubst gave ");
        check::num(r);
        check::out(" which ");
        check::num(which);
        check::out(" \"");
        check::out(out ? out : "(null)");
        check::out("\", want \"");
        check::out(k.out);
        check::out("\"\n");
      }
      free(out);
    }
    regfree(&re);
  }
}

void fixed() {
  for (const Case &k : cases) {
    regex_t re;
    if (regcomp(&re, k.pat, k.cflags) != 0) continue;
    char out[64];
    int which = k.which;
    int r = m_regsub(&re, k.repl, k.subject, out, sizeof out, &which);
    if (r != k.result || which != k.replaced || strcmp(out, k.out) != 0) {
      check::fail(__FILE__, __LINE__, k.pat);
      check::out("    m_regsub gave ");
      check::num(r);
      check::out(" \"");
      check::out(out);
      check::out("\", want \"");
      check::out(k.out);
      check::out("\"\n");
    }
    regfree(&re);
  }
}

void limits() {
  regex_t re;
  CHECK_EQ_INT(regcomp(&re, "b", 0), 0);
  char out[16];
  int which = 0;
  // "aca" and its NUL need 4 bytes; the buffer must keep one more free
  memset(out, 'x', sizeof out);
  CHECK_EQ_INT(m_regsub(&re, "c", "aba", out, 5, &which), 0);
  CHECK_EQ_STR(out, "aca");
  which = 0;
  memset(out, 'x', sizeof out);
  CHECK_EQ_INT(m_regsub(&re, "c", "aba", out, 4, &which), REG_ESPACE);
  CHECK(out[4] == 'x');
  which = 0;
  CHECK_EQ_INT(m_regsub(&re, "cccccccccccccccccccc", "aba", out, sizeof out, &which), REG_ESPACE);
  which = 0;
  CHECK_EQ_INT(m_regsub(nullptr, "c", "aba", out, sizeof out, &which), REG_EFATAL);
  CHECK_EQ_INT(m_regsub(&re, nullptr, "aba", out, sizeof out, &which), REG_EFATAL);
  CHECK_EQ_INT(m_regsub(&re, "c", nullptr, out, sizeof out, &which), REG_EFATAL);
  CHECK_EQ_INT(m_regsub(&re, "c", "aba", nullptr, sizeof out, &which), REG_EFATAL);
  CHECK_EQ_INT(m_regsub(&re, "c", "aba", out, sizeof out, nullptr), REG_EFATAL);
  char *res = nullptr;
  CHECK_EQ_INT(m_regsubst(&re, "c", nullptr, &res, 8, &which), REG_EFATAL);
  CHECK_EQ_INT(m_regsubst(&re, "c", "aba", nullptr, 8, &which), REG_EFATAL);

  // growth from a tiny buffer to a long result
  static char big[5001];
  memset(big, 'b', 5000);
  which = 0;
  CHECK_EQ_INT(m_regsubst(&re, "<&&>", big, &res, 1, &which), 0);
  CHECK_EQ_INT(which, 5000);
  CHECK_EQ_INT(strlen(res), 20000);
  CHECK(strncmp(res, "<bb><bb>", 8) == 0);
  free(res);
  regfree(&re);

  // a regexec error comes back as it is
  static char abc[30001];
  for (int i = 0; i < 30000; i++) abc[i] = "abc"[i % 3];
  CHECK_EQ_INT(regcomp(&re, "(a|b|c)*", REG_EXTENDED), 0);
  which = 0;
  res = nullptr;
  CHECK_EQ_INT(m_regsubst(&re, "x", abc, &res, 16, &which), REG_STACK);
  free(res);
  regfree(&re);
}
// The replacement of a literal alone, set against a plain reference: one
// byte by one byte (the sixteen-byte blend), by nothing or by two bytes, and
// a two-byte literal, over subjects of every start alignment and lengths
// past a few blocks, through the growing buffer and through fixed buffers
// just large enough and one byte short.
void literals() {
  struct Lit {
    const char *pat, *repl;
  } const lits[] = {{"a", "A"}, {"a", ""}, {"a", "<>"}, {"ab", "X"}, {"b", "a"}};
  static char area[200], want[400], got[400];
  unsigned long seed = 7;
  int bad = 0;
  for (const Lit &l : lits) {
    regex_t re;
    if (regcomp(&re, l.pat, 0) != 0) {
      bad++;
      continue;
    }
    size_t pl = strlen(l.pat), rl = strlen(l.repl);
    for (int at = 0; at < 16; at++)
      for (int len = 0; len < 80; len++) {
        char *subj = area + at;
        for (int i = 0; i < len; i++) {
          seed = seed * 1103515245 + 12345;
          subj[i] = "aabxb"[(seed >> 16) % 5];
        }
        subj[len] = 0;
        size_t n = 0;
        int count = 0;
        for (const char *q = subj; *q;) {
          if (strncmp(q, l.pat, pl) == 0) {
            memcpy(want + n, l.repl, rl);
            n += rl;
            q += pl;
            count++;
          } else {
            want[n++] = *q++;
          }
        }
        want[n] = 0;
        char *res = nullptr;
        int which = 0;
        int r = m_regsubst(&re, l.repl, subj, &res, 1, &which);
        bad += r != (count ? 0 : REG_NOMATCH) || which != count || !res || strcmp(res, want) != 0;
        free(res);
        // an empty result copies nothing: one byte holds it
        for (size_t size = n ? n + 1 : n + 2; size <= n + 2; size++) {
          memset(got, '#', sizeof got);
          which = 0;
          r = m_regsub(&re, l.repl, subj, got, (int)size, &which);
          if (size == n + 2)
            bad += r != (count ? 0 : REG_NOMATCH) || which != count || strcmp(got, want) != 0;
          else
            bad += r != REG_ESPACE;
          bad += got[size] != '#';  // nothing written past the buffer
        }
      }
    regfree(&re);
  }
  CHECK_EQ_INT(bad, 0);

  // subjects that end at the last byte before a page no one may read: the
  // sixteen-byte steps must not reach into it
  char *pages = (char *)VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS);
  CHECK(pages && VirtualAlloc(pages, 4096, MEM_COMMIT, PAGE_READWRITE));
  if (!pages) return;
  for (const Lit &l : lits) {
    regex_t re;
    if (regcomp(&re, l.pat, 0) != 0) continue;
    for (int len = 0; len < 40; len++) {
      char *subj = pages + 4096 - 1 - len;
      memset(subj, 'a', len);
      subj[len] = 0;
      char *res = nullptr;
      int which = 0;
      m_regsubst(&re, l.repl, subj, &res, 1, &which);
      bad += which != (int)(len / strlen(l.pat)) * (l.pat[0] == 'a' && !l.pat[1]);
      free(res);
    }
    regfree(&re);
  }
  CHECK_EQ_INT(bad, 0);
}
}  // namespace

int main() {
  growing();
  fixed();
  limits();
  literals();
  return CHECK_DONE();
}
