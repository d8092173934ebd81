// m_regsubst (growing buffer) and m_regsub (fixed buffer): the same table
// through both, then the limits of each.
#include <regex.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/regex.h>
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
}  // namespace

int main() {
  growing();
  fixed();
  limits();
  return CHECK_DONE();
}
