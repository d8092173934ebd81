// fnmatch: a table of pattern, string and flags (case-blind, and again with
// DUALCASE set from CMakeLists.txt), then random patterns checked against a
// plain recursive matcher.
#include <fnmatch.h>
#include <stdlib.h>
#include <string.h>
#include "check.h"

// One case of the table. The expected numbers are compared directly with what fnmatch returns: 0
// for a match, 1 for no match, 2 for a malformed pattern such as "[a-" or "[[:bogus:]]".
struct Row {
  const char *pat, *str;
  int flags;
  int want;   // case-blind (DUALCASE unset)
  int dual;   // DUALCASE set
};

// Short forms that keep the table rows narrow; 0 in a row means no flags.
enum { P = FNM_PATHNAME, D = FNM_PERIOD, E = FNM_NOESCAPE, C = FNM_CASEFOLD };

// Rows whose last two numbers differ depend on letter case: "[a-c]" against "B" gives 0 case-blind
// and 1 with DUALCASE. With C in the flags both are 0. A malformed pattern gives 2 even when the
// string is empty or, as in "*[" against "abc", when a star comes first.
static const Row rows[] = {
    {"*.C", "file.c", 0, 0, 1},          {"FILE.c", "file.C", 0, 0, 1},
    {"*.C", "file.c", C, 0, 0},          {"\x80", "\x87", 0, 0, 1},   // code page 437 letters
    {"*", ".profile", D, 1, 1},          {".*", ".profile", D, 0, 0},
    {"*", ".profile", 0, 0, 0},          {"?profile", ".profile", D, 1, 1},
    {"[.]profile", ".profile", D, 1, 1}, {"*.c", ".c", D, 1, 1},
    {"a/*", "a/.x", D | P, 1, 1},        {"a/*", "a/.x", D, 0, 0},
    {"a/.*", "a/.x", D | P, 0, 0},       {"a*", "a.x", D, 0, 0},
    {"*", "a/b", P, 1, 1},               {"*", "a/b", 0, 0, 0},
    {"*/*", "a/b", P, 0, 0},             {"*/b", "a/c/b", P, 1, 1},
    {"a?b", "a/b", P, 1, 1},             {"a?b", "a/b", 0, 0, 0},
    {"a[/]b", "a/b", P, 1, 1},           {"a[/]b", "a/b", 0, 0, 0},
    {"a[!x]b", "a/b", P, 1, 1},
    {"[!a-c]x", "dx", 0, 0, 0},          {"[!a-c]x", "bx", 0, 1, 1},
    {"[a-", "a", 0, 2, 2},               {"[a-", "", 0, 2, 2},
    {"[", "[", 0, 2, 2},                 {"*[", "abc", 0, 2, 2},
    {"[]]", "]", 0, 0, 0},               {"[]a]", "a", 0, 0, 0},
    {"[!]]", "]", 0, 1, 1},              {"[!]]", "x", 0, 0, 0},
    {"[^a]x", "^x", 0, 0, 0},            {"[^a]x", "bx", 0, 1, 1},   // '^' is no negation
    {"[^a]x", "ax", 0, 0, 0},
    {"[-a]", "-", 0, 0, 0},              {"[a-]", "-", 0, 0, 0},
    {"[a-c]", "B", 0, 0, 1},             {"[A-C]", "b", 0, 0, 1},
    {"[c-a]", "b", 0, 1, 1},             {"[a-cx-z]", "y", 0, 0, 0},
    {"[[:digit:]]", "5", 0, 0, 0},       {"[[:alpha:][:digit:]]x", "5x", 0, 0, 0},
    {"[[:upper:]]", "a", 0, 0, 1},       {"[[:lower:]]", "Q", 0, 0, 1},
    {"[[:space:]]", " ", 0, 0, 0},       {"[[:blank:]]", "\t", 0, 0, 0},
    {"[[:xdigit:]]", "g", 0, 1, 1},      {"[[:xdigit:]]", "F", 0, 0, 0},
    {"[[:punct:]]", "!", 0, 0, 0},       {"[[:cntrl:]]", "\x01", 0, 0, 0},
    {"[[:alnum:]]", "_", 0, 1, 1},       {"[[:graph:]]", " ", 0, 1, 1},
    {"[[:print:]]", " ", 0, 0, 0},       {"[![:digit:]]", "a", 0, 0, 0},
    {"[[:bogus:]]", "a", 0, 2, 2},       {"[[:alpha:]", "a", 0, 2, 2},
    {"[[:alpha]]", "a", 0, 2, 2},        {"[[=a=]]", "a", 0, 0, 0},
    {"[[=a=]]", "b", 0, 1, 1},           {"[[=a=]]", "A", 0, 0, 1},
    {"[[.a.]]", "a", 0, 0, 0},           {"[[.a.]-c]", "b", 0, 0, 0},
    {"[[.ab.]]", "a", 0, 2, 2},          {"[[.-.]]", "-", 0, 0, 0},
    {"\\*", "*", 0, 0, 0},               {"\\*", "x", 0, 1, 1},
    {"\\*", "\\*", E, 0, 0},             {"a\\", "a", 0, 1, 1},
    {"a\\", "a\\", E, 0, 0},             {"[\\]]", "]", 0, 0, 0},
    {"\\A", "a", 0, 0, 1},
    {"", "", 0, 0, 0},                   {"", "a", 0, 1, 1},
    {"a*", "a", 0, 0, 0},                {"*a*b*c", "xaybzc", 0, 0, 0},
    {"*a*b*c", "xaybz", 0, 1, 1},        {"**", "", 0, 0, 0},
    {"?", "", 0, 1, 1},                  {"a?c", "abc", 0, 0, 0},
    {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, 1, 1},
};

// The plain matcher: every choice of every '*' tried, no shortcuts. Patterns
// here hold only a b . / * ? [ab] [!a] [a.] and lower-case strings.
static bool leading(const char *s, const char *start, int flags) {
  // The start test comes first, so s[-1] is read only when a character precedes s.
  return (flags & D) && *s == '.' && (s == start || ((flags & P) && s[-1] == '/'));
}
// True for a match, unlike fnmatch's 0. Compares bytes exactly, and its cost grows steeply with
// the number of stars, so it suits only short patterns.
static bool ref(const char *p, const char *s, const char *start, int flags) {
  if (!*p) return !*s;
  if (*p == '*') {
    // Even an empty star fails before a leading period: "*.a" does not match ".a" under D.
    if (leading(s, start, flags)) return false;
    for (const char *t = s;; ++t) {
      if (ref(p + 1, t, start, flags)) return true;
      if (!*t || ((flags & P) && *t == '/')) return false;
    }
  }
  if (!*s) return false;
  if (*p == '?' || *p == '[') {
    if ((flags & P) && *s == '/') return false;
    if (leading(s, start, flags)) return false;
    if (*p == '?') return ref(p + 1, s + 1, start, flags);
    const char *q = p + 1;
    bool neg = *q == '!';
    if (neg) ++q;
    bool hit = false;
    // Has no check for the end of the pattern, so each '[' must have its ']'. Ranges are not
    // understood either; new atoms must keep to both limits.
    for (; *q != ']'; ++q)
      if (*q == *s) hit = true;
    // Fails for a plain set without the character and for a negated set with it.
    if (hit == neg) return false;
    return ref(q + 1, s + 1, start, flags);
  }
  return *p == *s && ref(p + 1, s + 1, start, flags);
}

// A fixed start gives the same cases on each run, so a failure can be repeated.
static unsigned long seed = 12345;
static unsigned rnd(unsigned n) {
  seed = seed * 1103515245UL + 12345UL;
  // The low bits of this generator are poor: the lowest one merely alternates, which would make
  // rnd(2) predictable. n must not be 0.
  return (unsigned)((seed >> 16) % n);
}

static void random_patterns() {
  static const char *atoms[] = {"a", "b", ".", "/", "*", "?", "[ab]", "[!a]", "[a.]", "**"};
  static const char chars[] = "ab./";
  int bad = 0;
  for (int i = 0; i < 20000 && bad < 5; ++i) {
    // At most 5 atoms of up to 4 characters, and at most 7 characters of string, so both buffers
    // have room to spare.
    char pat[64] = "", str[16];
    int np = (int)rnd(6);
    for (int k = 0; k < np; ++k) strcat(pat, atoms[rnd(10)]);
    int ns = (int)rnd(8);
    for (int k = 0; k < ns; ++k) str[k] = chars[rnd(4)];
    str[ns] = 0;
    int flags = (int)rnd(2) * P | (int)rnd(2) * D;
    int want = ref(pat, str, str, flags) ? 0 : 1;
    int got = fnmatch(pat, str, flags);
    if (got != want) {
      ++bad;
      check::fail_str(__FILE__, __LINE__, "random pattern", pat, str);
      // The two values are the flags and then fnmatch's result, printed in the "got" and "want"
      // places.
      check::fail_int(__FILE__, __LINE__, "flags, result", flags, got);
    }
  }
}

// Very long patterns and strings: no depth of stars may exhaust the stack,
// and a failing match ends without trying every split.
static void long_patterns() {
  // The longest pattern is n pairs "*a", a 'b' and the NUL, 2n + 2 bytes.
  const int n = 100000;
  char *pat = (char *)malloc(2 * n + 2), *str = (char *)malloc(2 * n + 1);
  CHECK(pat && str);
  if (!pat || !str) return;
  for (int i = 0; i < n; ++i) {
    pat[2 * i] = '*';
    pat[2 * i + 1] = 'a';
    str[i] = 'a';
  }
  pat[2 * n] = 0;
  str[n] = 0;
  CHECK_EQ_INT(fnmatch(pat, str, 0), 0);
  CHECK_EQ_INT(fnmatch(pat, str, FNM_PATHNAME | FNM_PERIOD), 0);
  // Now the pattern asks for 100000 a's and the string has 99999.
  str[n - 1] = 'b';
  CHECK_EQ_INT(fnmatch(pat, str, 0), 1);
  str[n - 1] = 'a';
  pat[2 * n] = 'b';
  pat[2 * n + 1] = 0;
  CHECK_EQ_INT(fnmatch(pat, str, 0), 1);
  // "a/" repeated, one star per component.
  for (int i = 0; i < n; ++i) {
    str[2 * i] = 'a';
    str[2 * i + 1] = '/';
    pat[2 * i] = '*';
    pat[2 * i + 1] = '/';
  }
  str[2 * n - 1] = pat[2 * n - 1] = 0;
  CHECK_EQ_INT(fnmatch(pat, str, FNM_PATHNAME), 0);
  pat[2 * n - 2] = '?';
  CHECK_EQ_INT(fnmatch(pat, str, FNM_PATHNAME), 0);
  pat[1] = 'x';
  CHECK_EQ_INT(fnmatch(pat, str, FNM_PATHNAME), 1);
  free(pat);
  free(str);
}

int main() {
  // Only the variable's presence counts, not its value.
  bool dual = getenv("DUALCASE") != 0;
  for (const Row &r : rows) {
    int got = fnmatch(r.pat, r.str, r.flags);
    int want = dual ? r.dual : r.want;
    if (got != want) {
      check::fail_str(__FILE__, __LINE__, "pattern, string", r.pat, r.str);
      check::fail_int(__FILE__, __LINE__, "result", got, want);
    }
  }
  random_patterns();
  long_patterns();
  return CHECK_DONE();
}
