// Regular expressions: compile errors, matches with their sub-match offsets,
// execution flags, the stack limits and regerror's texts.
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/regex.h>
#include "check.h"

namespace {
// The one-letter names keep a table row on one line. They go in the cflags column and combine with
// |, as in E | I; a plain 0 there selects the basic syntax, where \( \) and \{ \} are the
// operators and a bare ( or { is an ordinary character.
enum { E = REG_EXTENDED, I = REG_ICASE, N = REG_NEWLINE, S = REG_NOSUB, W = M_REG_WHOLE };
// These belong in the eflags column. Both columns are plain int, so a flag put in the wrong one
// still compiles and simply tests something else.
enum { NB = REG_NOTBOL, NE = REG_NOTEOL, NS = M_REG_NOSCAN };

// One row of the table run by runCases. The result alone decides which call is under test: a value
// above REG_NOMATCH is expected from regcomp and the subject is then never used, while 0 or
// REG_NOMATCH is expected from regexec after a successful compile.
struct Case {
  // Also serves as the label of a failure report, since every row fails at the same source line.
  const char *pat;
  int cflags;
  const char *subject;
  int eflags;
  // The subs text sets how many entries regexec is asked for as well as what they must hold. An
  // empty text asks for none, and a row may list fewer entries than the pattern has groups.
  int result;
  // "so-eo" for entries 0, 1, ... separated by blanks, "-" for an unset one
  const char *subs;
};

// A group inside a loop reports its last round. For (ab){1,2}c on "abababc", starts 0 and 1 fail
// because no c follows within two rounds; start 2 takes "ab" twice and then c, giving 2-7 for the
// match and 4-6 for the group. A row may list at most 12 entries, the size of the array in
// runCases.
const Case cases[] = {
  // counted loops
  {"a\\{2,3\\}", 0, "aaaa", 0, 0, "0-3"},
  {"a{2,3}", E, "aaaa", 0, 0, "0-3"},
  {"a{2,3}", E, "xa", 0, REG_NOMATCH, ""},
  {"a{2}", E, "aaaa", 0, 0, "0-2"},
  {"a{2,}", E, "baaaaa", 0, 0, "1-6"},
  {"a{0}b", E, "aab", 0, 0, "2-3"},
  {"(ab){2}", E, "ababab", 0, 0, "0-4 2-4"},
  {"(ab){2,}", E, "xababab", 0, 0, "1-7 5-7"},
  {"(ab){1,2}c", E, "abababc", 0, 0, "2-7 4-6"},
  {"(a|b){3}", E, "abab", 0, 0, "0-3 2-3"},
  {"a\\{1,2\\}b", 0, "aaab", 0, 0, "1-4"},
  {"(a*)*", E, "b", 0, 0, "0-0 0-0"},
  {"(a*)+", E, "aab", 0, 0, "0-2 0-2"},
  {"\\(a*\\)*b", 0, "aab", 0, 0, "0-3 0-2"},
  {"(a*){2,3}x", E, "ax", 0, 0, "0-2 1-1"},
  {"x*", 0, "abc", 0, 0, "0-0"},
  {"b*", 0, "abbc", 0, 0, "0-0"},
  {"ab*c", 0, "xabbbc", 0, 0, "1-6"},
  {"[a-c]*d", 0, "xxabcabd", 0, 0, "2-8"},
  {".*b", 0, "abab", 0, 0, "0-4"},
  {"[a-z]*ing", 0, "xx running", 0, 0, "3-10"},
  {"a*ab", 0, "aaab", 0, 0, "0-4"},
  {"a+ab", E, "aab", 0, 0, "0-3"},
  {"x*abc", 0, "xxabcabc", 0, 0, "0-5"},
  {"b*a", 0, "bbb", 0, REG_NOMATCH, ""},
  {"b{2,}c", E, "bbbbc", 0, 0, "0-5"},
  {".*abc.*abc", 0, "abcabcabc", 0, 0, "0-9"},
  // a loop whose exit is a single-character loop
  {"(b)+[ab]?(a*b)?", E, "cabbc", 0, 0, "2-4 3-4 -"},
  {"(ab)*b*c", E, "ababbbc", 0, 0, "0-7 2-4"},
  {"(a)*a*", E, "aaa", 0, 0, "0-3 2-3"},
  {"(a|b)?a*b", E, "aab", 0, 0, "0-3 0-1"},
  {"a.*", 0, "xab\ncd", 0, 0, "1-6"},
  {"a.*", N, "xab\ncd", 0, 0, "1-3"},
  {"a+", E, "baaac", 0, 0, "1-4"},
  {"ab?c", E, "ac abc", 0, 0, "0-2"},
  {"a\\+", 0, "baa", 0, 0, "1-3"},
  {"a\\?b", 0, "ab", 0, 0, "0-2"},
  {"a+?", 0, "a+?", 0, 0, "0-3"},
  {"a{1}", 0, "a{1}", 0, 0, "0-4"},
  // alternation, leftmost-longest
  {"(a|ab)(c|bcd)(d*)", E, "abcd", 0, 0, "0-4 0-1 1-4 4-4"},
  {"a|ab", E, "xab", 0, 0, "1-3"},
  {"ab|a", E, "ab", 0, 0, "0-2"},
  {"a|b|c", E, "xxc", 0, 0, "2-3"},
  {"(|a)b", E, "ab", 0, 0, "0-2 0-1"},
  {"a|", E, "b", 0, 0, "0-0"},
  {"(a|ab)(bc|c)", E, "abc", 0, 0, "0-3 0-1 1-3"},
  {"(wee|week)(knights|night)", E, "weeknights", 0, 0, "0-10 0-3 3-10"},
  // the search skips bytes no match begins with
  {"cat|dog|bird", E, "a hot dog", 0, 0, "6-9"},
  {"Dog|cat", E | I, "hot DOG", 0, 0, "4-7"},
  {"(x|[0-9])+", E, "ab12x", 0, 0, "2-5 4-5"},
  {"[^a-z]b", 0, "aab1b", 0, 0, "3-5"},
  {"a?b", E, "ccab", 0, 0, "2-4"},
  {"x*y|z", E, "aaz", 0, 0, "2-3"},
  {"\\<(cat|dog)", E, "adog dog", 0, 0, "5-8 5-8"},
  {"(a|b)|c?", E, "xyz", 0, 0, "0-0 -"},
  {"[a-c]+|q", E, "", 0, REG_NOMATCH, ""},
  // groups and sub-matches
  {"(a(b)?)+", E, "aba", 0, 0, "0-3 2-3 -"},
  {"((a)|b)+", E, "ab", 0, 0, "0-2 1-2 -"},
  {"(a)|b", E, "b", 0, 0, "0-1 -"},
  {"\\(a\\)\\(b\\)", 0, "xab", 0, 0, "1-3 1-2 2-3"},
  {"(a)(b)", E, "ab", 0, 0, "0-2"},
  {"\\(ab\\)", 0, "(ab)", 0, 0, "1-3 1-3"},
  {"\\(ab\\)", E, "(ab)", 0, 0, "0-4"},
  {"a)", E, "a)", 0, 0, "0-2"},
  {"(a))", E, "a)", 0, 0, "0-2 0-1"},
  // back-references
  {"\\(a\\)\\1", 0, "aa", 0, 0, "0-2 0-1"},
  {"\\(a*\\)b\\1", 0, "aabaa", 0, 0, "0-5 0-2"},
  {"([ab]+)c\\1", E, "abcab", 0, 0, "0-5 0-2"},
  {"(a)\\1", E | I, "aA", 0, 0, "0-2 0-1"},
  {"(a)|b\\1", E, "b", 0, REG_NOMATCH, ""},
  {"(x)\\1", E, "x", 0, REG_NOMATCH, ""},
  // anchors and execution flags
  {"^b", N, "a\nb", 0, 0, "2-3"},
  {"^b", 0, "a\nb", 0, REG_NOMATCH, ""},
  {"^b", N, "b", NB, REG_NOMATCH, ""},
  {"^b", N, "b\nb", NB, 0, "2-3"},
  {"^a", 0, "a", NB, REG_NOMATCH, ""},
  {"a$", 0, "a", NE, REG_NOMATCH, ""},
  {"a$", N, "a\nb", 0, 0, "0-1"},
  {"a$", 0, "a\nb", 0, REG_NOMATCH, ""},
  {"a$", N, "a\na", NE, 0, "0-1"},
  {"$", 0, "abc", 0, 0, "3-3"},
  {"^", 0, "abc", 0, 0, "0-0"},
  {"a^b", 0, "a^b", 0, 0, "0-3"},
  {"a$b", 0, "a$b", 0, 0, "0-3"},
  {"a^b", E, "a^b", 0, REG_NOMATCH, ""},
  {"^*a", 0, "*a", 0, 0, "0-2"},
  {"*a", 0, "x*a", 0, 0, "1-3"},
  {"\\(*a\\)", 0, "*a", 0, 0, "0-2 0-2"},
  {"\\{a", 0, "{a", 0, 0, "0-2"},
  {"a.b", 0, "a\nb", 0, 0, "0-3"},
  {"a.b", N, "a\nb", 0, REG_NOMATCH, ""},
  {"a[^x]b", N, "a\nb", 0, REG_NOMATCH, ""},
  {"a[^x]b", 0, "a\nb", 0, 0, "0-3"},
  {"abc", W, "abc", 0, 0, "0-3"},
  {"abc", W, "abcd", 0, REG_NOMATCH, ""},
  {"b", W, "ab", 0, REG_NOMATCH, ""},
  {"a*", W, "aaa", 0, 0, "0-3"},
  // case
  {"abc", I, "xABC", 0, 0, "1-4"},
  {"[a-c]+", E | I, "xCAB", 0, 0, "1-4"},
  {"[^a]", I, "Ab", 0, 0, "1-2"},
  {"ABC", 0, "abc", 0, REG_NOMATCH, ""},
  // word boundaries
  {"\\<the\\>", 0, "other the", 0, 0, "6-9"},
  {"\\<a", 0, "ba a", 0, 0, "3-4"},
  {"a\\>", 0, "ab a_ a", 0, 0, "6-7"},
  {"\\<", E, "  x", 0, 0, "2-2"},
  // digits are word characters: no boundary between a letter and a digit
  {"\\<9", 0, "a9 9", 0, 0, "3-4"},
  {"a\\>", 0, "a1 a", 0, 0, "3-4"},
  {"\\<[0-9]+\\>", E, "x12 34y 56", 0, 0, "8-10"},
  // bracket expressions
  {"[]a]", 0, "]", 0, 0, "0-1"},
  {"[^]a]", 0, "]ab", 0, 0, "2-3"},
  {"[a-]", 0, "x-", 0, 0, "1-2"},
  {"[-a]", 0, "x-", 0, 0, "1-2"},
  {"[[:alpha:]]", 0, "1b", 0, 0, "1-2"},
  {"[[:digit:][:upper:]]+", E, "ab1C2d", 0, 0, "2-5"},
  {"[[:space:]]", 0, "a\tb", 0, 0, "1-2"},
  {"[[:lower:]]+", E, "ABcdE", 0, 0, "2-4"},
  {"[^[:lower:]]", 0, "abC", 0, 0, "2-3"},
  {"[[=a=]]", 0, "ba", 0, 0, "1-2"},
  {"[[.-.]]", 0, "a-", 0, 0, "1-2"},
  {"[[.a.]-c]", 0, "xb", 0, 0, "1-2"},
  {"[0-9]+", E, "ab123c", 0, 0, "2-5"},
  {"[.]", 0, "a.", 0, 0, "1-2"},
  {"[\\]", 0, "a\\", 0, 0, "1-2"},
  {"[\xe9]", 0, "a\xe9", 0, 0, "1-2"},
  // escapes and literals
  {"\\n", 0, "n", 0, 0, "0-1"},
  {"a\\.b", 0, "axb a.b", 0, 0, "4-7"},
  {"\\|", E, "a|b", 0, 0, "1-2"},
  {"a\\|b", 0, "a|b", 0, 0, "0-3"},
  {"", 0, "abc", 0, 0, "0-0"},
  {"hello", 0, "say hello", 0, 0, "4-9"},
  {"help", 0, "hello", 0, REG_NOMATCH, ""},
  {"help", 0, "hello", NS, REG_NOMATCH, ""},
  {"^ab", 0, "abab", 0, 0, "0-2"},
  {"b", S, "abc", 0, 0, ""},
  {"z", S, "abc", 0, REG_NOMATCH, ""},
  // compile errors
  {"a**", E, "", 0, REG_BADRPT, ""},
  {"a**", 0, "", 0, REG_BADRPT, ""},
  {"a+*", E, "", 0, REG_BADRPT, ""},
  {"a\\{1\\}*", 0, "", 0, REG_BADRPT, ""},
  {"*a", E, "", 0, REG_BADRPT, ""},
  {"+a", E, "", 0, REG_BADRPT, ""},
  {"{1}", E, "", 0, REG_BADRPT, ""},
  {"a|*b", E, "", 0, REG_BADRPT, ""},
  {"(*a)", E, "", 0, REG_BADRPT, ""},
  {"^*", E, "", 0, REG_BADRPT, ""},
  {"$+", E, "", 0, REG_BADRPT, ""},
  {"a\\<*", 0, "", 0, REG_BADRPT, ""},
  {"a\\>\\{2\\}", 0, "", 0, REG_BADRPT, ""},
  {"a{256}", E, "", 0, REG_BADBR, ""},
  {"a\\{256\\}", 0, "", 0, REG_BADBR, ""},
  {"a{2,1}", E, "", 0, REG_BADBR, ""},
  {"a{x}", E, "", 0, REG_BADBR, ""},
  {"a{,2}", E, "", 0, REG_BADBR, ""},
  {"a{1,2x", E, "", 0, REG_BADBR, ""},
  {"a\\{1,2}", 0, "", 0, REG_BADBR, ""},
  {"a{1", E, "", 0, REG_EBRACE, ""},
  {"a{1,", E, "", 0, REG_EBRACE, ""},
  {"a\\{1", 0, "", 0, REG_EBRACE, ""},
  {"a\\{1\\", 0, "", 0, REG_EBRACE, ""},
  {"\\(a\\)\\2", 0, "", 0, REG_ESUBREG, ""},
  {"\\(a\\1\\)", 0, "", 0, REG_ESUBREG, ""},
  {"(a)\\2", E, "", 0, REG_ESUBREG, ""},
  {"[[:nope:]]", 0, "", 0, REG_ECTYPE, ""},
  {"a\\", 0, "", 0, REG_EESCAPE, ""},
  {"a\\", E, "", 0, REG_EESCAPE, ""},
  {"[a", 0, "", 0, REG_EBRACK, ""},
  {"[]", 0, "", 0, REG_EBRACK, ""},
  {"[^]", 0, "", 0, REG_EBRACK, ""},
  {"[[:alpha:", 0, "", 0, REG_EBRACK, ""},
  {"(a", E, "", 0, REG_EPAREN, ""},
  {"((a)", E, "", 0, REG_EPAREN, ""},
  {"\\(a", 0, "", 0, REG_EPAREN, ""},
  {"a\\)", 0, "", 0, REG_EPAREN, ""},
  {"()", E, "", 0, REG_BADPAT, ""},
  {"a\\(\\)", 0, "", 0, REG_BADPAT, ""},
  {"[z-a]", 0, "", 0, REG_ERANGE, ""},
  {"[a-[:alpha:]]", 0, "", 0, REG_ERANGE, ""},
  {"[[:alpha:]-z]", 0, "", 0, REG_ERANGE, ""},
  {"[[=a=]-z]", 0, "", 0, REG_ERANGE, ""},
  {"[a-[=z=]]", 0, "", 0, REG_ERANGE, ""},
  {"[[.ab.]]", 0, "", 0, REG_ECOLLATE, ""},
  {"[[..]]", 0, "", 0, REG_ECOLLATE, ""},
  {"[[=ab=]]", 0, "", 0, REG_ECOLLATE, ""},
};

// Formats the first n entries of pm the way the table writes them.
void describe(char *out, const regmatch_t *pm, int n, const char *subject) {
  // Nothing here checks the room in out, so the caller sizes it for n entries. The pairs {0,4} and
  // {2,4} come out as "0-4 2-4".
  char *o = out;
  for (int i = 0; i < n; i++) {
    if (i) *o++ = ' ';
    // A negative start marks a group that took no part in the match.
    if (pm[i].rm_so < 0) {
      *o++ = '-';
      // An unset entry must also have null pointers and an end of -1. The added '?' appears in no
      // row, so a half-cleared entry makes the comparison fail.
      if (pm[i].rm_sp || pm[i].rm_ep || pm[i].rm_eo != -1) *o++ = '?';
      continue;
    }
    // The pointers and the offsets must name the same place in the subject. The '!' makes a
    // disagreement fail the row even when the offsets are right.
    if (pm[i].rm_sp != subject + pm[i].rm_so || pm[i].rm_ep != subject + pm[i].rm_eo) *o++ = '!';
    const int ends[2] = {pm[i].rm_so, pm[i].rm_eo};
    for (int v : ends) {
      char b[12];
      int k = 0;
      // Digits come out lowest first and the loop below turns them round: 10 is stored as '0', '1'
      // and written as "10". The do loop lets an offset of 0 still produce one digit.
      do b[k++] = char('0' + v % 10), v /= 10; while (v);
      while (k) *o++ = b[--k];
      *o++ = '-';
    }
    // Both ends were written with a '-' after them, so "0-4-" loses its last character here. The
    // next entry's blank or the final NUL takes that place.
    o--;
  }
  *o = 0;
}

// Counts the entries as blanks plus one, so "0-4 2-4" gives 2. Entries must therefore be separated
// by exactly one blank, with none at either end.
int countSubs(const char *subs) {
  if (!*subs) return 0;
  int n = 1;
  for (const char *s = subs; *s; s++) n += *s == ' ';
  return n;
}

// Takes each row through compile, execute, describe and free. A mismatch is reported by hand with
// the pattern, the subject and both results, because the source line alone would not tell which
// row failed.
void runCases() {
  for (const Case &k : cases) {
    regex_t re;
    // Relies on the numbering of the codes: 0 is success, REG_NOMATCH comes next, and the compile
    // errors used in the table all lie above it.
    bool compileErr = k.result > REG_NOMATCH;
    int rc = regcomp(&re, k.pat, k.cflags);
    if (compileErr) {
      if (rc != k.result) {
        check::fail(__FILE__, __LINE__, k.pat);
        check::out("    regcomp gave ");
        check::num(rc);
        check::out(", want ");
        check::num(k.result);
        check::out("\n");
      }
      // A compile that succeeds where an error was wanted still owns its blocks, so they are
      // released before the next row.
      if (rc == 0) regfree(&re);
      // After a failed compile the caller does not call regfree, so regcomp itself must have left
      // nothing allocated.
      CHECK(rc == 0 || re.blocks == nullptr);
      continue;
    }
    // Without a compiled expression there is nothing to execute, so the row ends here.
    if (rc != 0) {
      check::fail(__FILE__, __LINE__, k.pat);
      check::out("    regcomp failed with ");
      check::num(rc);
      check::out("\n");
      continue;
    }
    int n = countSubs(k.subs);
    regmatch_t pm[12];
    // An entry that regexec fails to fill in keeps 99, an offset no row expects, instead of a
    // leftover value that might look right.
    for (regmatch_t &m : pm) m.rm_so = m.rm_eo = 99;
    // With no entries wanted the table pointer is null as well, so these rows also cover a call
    // that asks only whether there is a match.
    int r = regexec(&re, k.subject, (size_t)n, n ? pm : nullptr, k.eflags);
    char got[200];
    if (r == 0 && n)
      describe(got, pm, n, k.subject);
    else
      got[0] = 0;
    // Sub-matches count only on a match; after REG_NOMATCH the result code is the whole answer.
    if (r != k.result || (r == 0 && strcmp(got, k.subs) != 0)) {
      check::fail(__FILE__, __LINE__, k.pat);
      check::out("    subject \"");
      check::out(k.subject);
      check::out("\": result ");
      check::num(r);
      check::out(" [");
      check::out(got);
      check::out("], want ");
      check::num(k.result);
      check::out(" [");
      check::out(k.subs);
      check::out("]\n");
    }
    regfree(&re);
    // regfree has to clear the pointer too, which is what lets a second regfree on the same
    // expression do no harm.
    CHECK(re.blocks == nullptr);
  }
}

// The compiled form: the kept literal, the sub-expression count, string
// nodes longer than one block of text.
void compiledForm() {
  // One regex_t serves every pattern here, so each regfree has to come before the next regcomp or
  // the earlier blocks would be lost.
  regex_t re;
  CHECK_EQ_INT(regcomp(&re, "ab*cdef.gh", 0), 0);
  CHECK(re.cflags & M_REG_MUST);
  // The star takes the b out of the fixed text, which leaves the runs "a", "cdef" and "gh"; the
  // longest is kept.
  CHECK_EQ_STR(re.must, "cdef");
  regfree(&re);

  CHECK_EQ_INT(regcomp(&re, "xy.ab", 0), 0);
  CHECK_EQ_STR(re.must, "ab");  // a later string of equal length wins
  regfree(&re);

  CHECK_EQ_INT(regcomp(&re, "a*b.c", 0), 0);
  CHECK_EQ_STR(re.must, "c");  // the last single character
  regfree(&re);

  CHECK_EQ_INT(regcomp(&re, "abc|def", REG_EXTENDED), 0);
  // Either branch can match without the other's text, so no literal is required and none is kept.
  CHECK(re.must == nullptr);
  CHECK(!(re.cflags & M_REG_MUST));
  regfree(&re);

  CHECK_EQ_INT(regcomp(&re, "(abc)d*", REG_EXTENDED), 0);
  // Text inside a group is not kept as the literal, although every match of this pattern contains
  // "abc".
  CHECK(re.must == nullptr);
  CHECK_EQ_INT(re.re_nsub, 1);
  regfree(&re);

  CHECK_EQ_INT(regcomp(&re, "((a)(b(c)))|(d)", REG_EXTENDED), 0);
  CHECK_EQ_INT(re.re_nsub, 5);
  regfree(&re);

  // a literal run longer than one string node
  static char pat[700], subj[800];
  // The pattern is 600 q's and a z, 601 characters in all. Both arrays are static and so start
  // zeroed, which supplies the terminating NULs.
  memset(pat, 'q', 600);
  pat[600] = 'z';
  memset(subj, 'q', 700);
  subj[700] = 'z';
  CHECK_EQ_INT(regcomp(&re, pat, 0), 0);
  // The kept literal is one string node, not the whole run, so it stops at 255 characters.
  CHECK(re.must && strlen(re.must) == 255);
  regmatch_t m;
  CHECK_EQ_INT(regexec(&re, subj, 1, &m, 0), 0);
  // The z stands at 700 and needs exactly 600 q's before it, so the match starts at 700 - 600 =
  // 100 and ends at 701.
  CHECK_EQ_INT(m.rm_so, 100);
  CHECK_EQ_INT(m.rm_eo, 701);
  // Now the subject holds no z at all. A search that looked only at the first nodes of q's would
  // wrongly report a match.
  subj[700] = 'q';
  CHECK_EQ_INT(regexec(&re, subj, 1, &m, 0), REG_NOMATCH);
  regfree(&re);

  // regfree twice and regexec after regfree are harmless
  regfree(&re);
  CHECK_EQ_INT(regexec(&re, "a", 0, nullptr, 0), REG_EFATAL);
}

// Null arguments must give REG_EFATAL and not a crash. A null match table is an error only when
// entries are asked for and the expression records sub-matches.
void arguments() {
  regex_t re;
  CHECK_EQ_INT(regcomp(&re, nullptr, 0), REG_EFATAL);
  CHECK_EQ_INT(regcomp(nullptr, "a", 0), REG_EFATAL);
  CHECK_EQ_INT(regcomp(&re, "a", 0), 0);
  CHECK_EQ_INT(regexec(&re, nullptr, 0, nullptr, 0), REG_EFATAL);
  CHECK_EQ_INT(regexec(&re, "a", 1, nullptr, 0), REG_EFATAL);
  CHECK_EQ_INT(regexec(&re, "a", 0, nullptr, 0), 0);
  regfree(&re);
  CHECK_EQ_INT(regcomp(&re, "a", REG_NOSUB), 0);
  // REG_NOSUB makes the count of 3 irrelevant, so the null table is accepted here, unlike the
  // count of 1 above.
  CHECK_EQ_INT(regexec(&re, "ba", 3, nullptr, 0), 0);
  regfree(&re);
}

// More sub-matches than the internal table: the caller's table is used.
void manyGroups() {
  regex_t re;
  CHECK_EQ_INT(regcomp(&re, "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", REG_EXTENDED), 0);
  CHECK_EQ_INT(re.re_nsub, 12);
  regmatch_t pm[14];
  // Twelve groups and the whole match fill entries 0 to 12. Entry 13 has no group and must come
  // back unset. The leading x shifts each offset by one, so the twelfth group, l, is at 12-13.
  CHECK_EQ_INT(regexec(&re, "xabcdefghijkl", 14, pm, 0), 0);
  CHECK_EQ_INT(pm[0].rm_so, 1);
  CHECK_EQ_INT(pm[0].rm_eo, 13);
  CHECK_EQ_INT(pm[12].rm_so, 12);
  CHECK_EQ_INT(pm[12].rm_eo, 13);
  CHECK_EQ_INT(pm[13].rm_so, -1);
  CHECK(pm[13].rm_sp == nullptr);
  // a table of 5: groups beyond it are not recorded
  CHECK_EQ_INT(regexec(&re, "abcdefghijkl", 5, pm, 0), 0);
  CHECK_EQ_INT(pm[4].rm_so, 3);
  regfree(&re);
  // longest match through the caller's table
  CHECK_EQ_INT(regcomp(&re, "(a|ab)(c|bcd)(d*)(x?)(x?)(x?)(x?)(x?)(x?)(x?)(x?)(x?)", REG_EXTENDED), 0);
  CHECK_EQ_INT(regexec(&re, "abcd", 14, pm, 0), 0);
  // Two ways reach the end at 4: a, bcd and nothing, or ab, c and d. The tie goes to the one tried
  // first, which is why group 2 must start at 1 and not at 2.
  CHECK_EQ_INT(pm[0].rm_eo, 4);
  CHECK_EQ_INT(pm[2].rm_so, 1);
  regfree(&re);
}

// Expressions that need more backtrack or loop entries than there are end
// with 18; nothing overruns.
void stackLimits() {
  // 40000 characters of "abc" repeated. As 40000 % 3 is 1, the text ends in "bca", with the last b
  // at 39997.
  static char big[40001];
  for (int i = 0; i < 40000; i++) big[i] = "abc"[i % 3];
  big[40000] = 0;
  regex_t re;
  regmatch_t m[2];
  CHECK_EQ_INT(regcomp(&re, "(a|b|c)*", REG_EXTENDED), 0);
  // Each round of a group loop needs its own entry, so 40000 rounds run out while the six rounds
  // of "abcabc" below fit. The result must be REG_STACK, never a shorter match passed off as the
  // longest.
  CHECK_EQ_INT(regexec(&re, big, 2, m, 0), REG_STACK);
  CHECK_EQ_INT(regexec(&re, big, 0, nullptr, 0), REG_STACK);
  CHECK_EQ_INT(regexec(&re, "abcabc", 2, m, 0), 0);
  CHECK_EQ_INT(m[0].rm_eo, 6);
  regfree(&re);
  CHECK_EQ_INT(regcomp(&re, "((((a|b)|c)|d)|e)*$", REG_EXTENDED), 0);
  CHECK_EQ_INT(regexec(&re, big, 1, m, 0), REG_STACK);
  regfree(&re);
  CHECK_EQ_INT(regcomp(&re, "\\(abc\\)*$", 0), 0);
  CHECK_EQ_INT(regexec(&re, big, 1, m, 0), REG_STACK);
  regfree(&re);
  // a single-character loop runs in constant stack
  CHECK_EQ_INT(regcomp(&re, "[abc]*$", 0), 0);
  CHECK_EQ_INT(regexec(&re, big, 1, m, 0), 0);
  CHECK_EQ_INT(m[0].rm_eo, 40000);
  regfree(&re);
  CHECK_EQ_INT(regcomp(&re, "a.*c.*b", 0), 0);
  CHECK_EQ_INT(regexec(&re, big, 1, m, 0), 0);
  CHECK_EQ_INT(m[0].rm_so, 0);
  // The last b is at 39997, so the longest match ends one past it and leaves "ca" over.
  CHECK_EQ_INT(m[0].rm_eo, 39998);
  regfree(&re);
  // exponentially many ways to fail, and more states than the budget allows
  // on a long subject: bounded work, then 18
  CHECK_EQ_INT(regcomp(&re, "(.*)*x", REG_EXTENDED), 0);
  // The last 10000 characters of big hold no x, so every way of dividing them among the nested
  // loops has to fail.
  CHECK_EQ_INT(regexec(&re, big + 30000, 1, m, M_REG_NOSCAN), REG_STACK);
  CHECK_EQ_INT(regexec(&re, "abcx", 1, m, 0), 0);
  CHECK_EQ_INT(m[0].rm_eo, 4);
  regfree(&re);
  // patterns whose plain backtracking takes minutes: the answer, with its
  // sub-matches, after exploring each state once
  {
    // Each subject is one b followed only by a's. Patterns that need a b after an a can never
    // match, yet plain backtracking would try every split between the .* loops. The sizes leave
    // one zeroed byte for the NUL.
    static char b6000[6002], b1200[1202], b4000[4002];
    b6000[0] = b1200[0] = b4000[0] = 'b';
    memset(b6000 + 1, 'a', 6000);
    memset(b1200 + 1, 'a', 1200);
    memset(b4000 + 1, 'a', 4000);
    struct Hostile { const char *pat; int cflags; const char *subj; int result; const char *subs; };
    // In the (.*){255} row the first round takes all of 0-3 and the remaining rounds match empty
    // at the end, so the group reports 3-3.
    static const Hostile hostile[] = {
      {"a.*.*b", 0, b6000, REG_NOMATCH, ""},
      {"a.*.*.*b", 0, b1200, REG_NOMATCH, ""},
      {"(a|)a.*.*b", REG_EXTENDED, b4000, REG_NOMATCH, ""},
      {"(.*){255}", REG_EXTENDED, "cAa", 0, "0-3 3-3"},
      {"(.*)*x", REG_EXTENDED, "ababababababababababababababababx", 0, "0-33 0-32"},
      {"\\(.*\\)*x", 0, "ababababababababababababababababx", 0, "0-33 0-32"},
    };
    for (const Hostile &h : hostile) {
      regmatch_t hm[2];
      CHECK_EQ_INT(regcomp(&re, h.pat, h.cflags), 0);
      int r = regexec(&re, h.subj, 2, hm, 0);
      if (r != h.result) check::fail_int(__FILE__, __LINE__, h.pat, r, h.result);
      // Offsets are compared only after a match. The rows expecting 0 each have one group that
      // takes part, so two pairs always describe them.
      if (r == 0) {
        char got[40];
        sprintf(got, "%d-%d %d-%d", hm[0].rm_so, hm[0].rm_eo, hm[1].rm_so, hm[1].rm_eo);
        if (strcmp(got, h.subs) != 0) check::fail_str(__FILE__, __LINE__, h.pat, got, h.subs);
      }
      regfree(&re);
    }
  }
  // a long stretch of pattern after a loop of many ways: each state is
  // explored once, and the answer is found
  static char tail[3020], subj[3030];
  // The loop text is 8 characters, so the dots fill 8 to 3007 and the b goes at 3008. The
  // subject's only b is at index 0, where the 3000 dots can never come before it, so the right
  // answer is no match.
  strcpy(tail, "(a?){20}");
  memset(tail + 8, '.', 3000);
  strcpy(tail + 3008, "b");
  subj[0] = 'b';
  memset(subj + 1, 'a', 20);
  memset(subj + 21, 'c', 3000);
  CHECK_EQ_INT(regcomp(&re, tail, REG_EXTENDED), 0);
  CHECK_EQ_INT(regexec(&re, subj, 1, m, 0), REG_NOMATCH);
  regfree(&re);
  // deep nesting in the pattern
  static char deep[6010];
  // Builds 3000 opening parentheses, an a at index 3000 and 3000 closing ones from 3001 to 6000.
  for (int i = 0; i < 3000; i++) deep[i] = '(', deep[3001 + i] = ')';
  deep[3000] = 'a';
  deep[6001] = 0;
  int rc = regcomp(&re, deep, REG_EXTENDED);
  // Running out of space is an acceptable answer to such nesting. If it does compile, execution
  // may also give up with an error, but it must not claim that "a" does not match.
  CHECK(rc == 0 || rc == REG_ESPACE);
  if (rc == 0) {
    CHECK(regexec(&re, "a", 1, m, 0) != REG_NOMATCH);
    regfree(&re);
  }
}

void errorTexts() {
  char buf[100];
  // 19 is one past the last code. The returned size counts the terminating NUL, hence the + 1.
  CHECK_EQ_INT(regerror(19, nullptr, buf, sizeof buf), strlen("unknown regex error") + 1);
  CHECK_EQ_STR(buf, "unknown regex error");
  regerror(-1, nullptr, buf, sizeof buf);
  CHECK_EQ_STR(buf, "unknown regex error");
  // The index is the error code, so the order matters and the empty text at 5 must keep its place.
  const char *want[] = {
    "success", "failed to match", "invalid collation element", "trailing \\ in pattern",
    "newline found before end of pattern", "", "number in \\[0-9] invalid",
    "[ ] imbalance or syntax error", "( ) or \\( \\) imbalance", "{ } or \\{ \\} imbalance",
    "invalid endpoint in range", "out of memory",
    "?, *, +, or { } not preceded by valid regular expression", "invalid character class type",
    "syntax error", "contents of { } or \\{ \\} invalid", "internal error",
    "invalid multibyte character",
    "backtrack stack overflow: expression generates too many alternatives",
  };
  for (int code = 0; code <= 18; code++) {
    size_t len = regerror(code, nullptr, buf, sizeof buf);
    CHECK_EQ_STR(buf, want[code]);
    CHECK_EQ_INT(len, strlen(want[code]) + 1);
  }
  // truncation
  memset(buf, 'x', sizeof buf);
  // Ten bytes hold the nine letters of "backtrack" and a NUL. The return value is still the size
  // needed for the whole text, so a caller can tell that it was cut.
  CHECK_EQ_INT(regerror(REG_STACK, nullptr, buf, 10), strlen(want[18]) + 1);
  CHECK_EQ_STR(buf, "backtrack");
  buf[0] = 'x';
  // "failed to match" is 15 characters, 16 with its NUL. A size of 0 must leave the buffer
  // untouched, while a size of 1 below leaves room for the NUL alone.
  CHECK_EQ_INT(regerror(1, nullptr, buf, 0), 16);
  CHECK(buf[0] == 'x');
  CHECK_EQ_INT(regerror(1, nullptr, buf, 1), 16);
  CHECK(buf[0] == 0);
}

// Hostile patterns and subjects: every byte value, truncated constructs.
void hostile() {
  // Any of these may compile or be refused; what matters is that the outcome is a proper code and
  // that a refusal leaves nothing allocated.
  static const char *pats[] = {
    "[", "[^", "[[", "[[:", "[[.", "[[=", "[[:a", "\\(", "\\)", "\\{", "a\\{", "a\\{,",
    "(", ")", "|", "||", "(|)", "a||b", "{", "a{", "?", "+", "\\", "[a-", "[a-\\",
    "\\(\\(\\(\\)", "(((", ")))", "a{1}{2}", "a*{2}", "^$^$", "$$$$", "\\<\\>\\<",
    "[[:alpha:]-]", "[]-a]", "[--z]", "\xff\xfe*", "\n", "a\nb",
  };
  static const int flagsets[] = {0, REG_EXTENDED, REG_EXTENDED | REG_ICASE | REG_NEWLINE};
  regex_t re;
  regmatch_t m[3];
  for (const char *p : pats)
    for (int fl : flagsets) {
      int rc = regcomp(&re, p, fl);
      // REG_NOMATCH is an answer of regexec only, and the codes above 16 are not expected from
      // compiling these patterns.
      CHECK(rc >= 0 && rc <= 16 && rc != REG_NOMATCH);
      if (rc == 0) {
        // The subject holds a newline, a byte of 0xff and the operators themselves, so the literal
        // readings of odd patterns get something to match.
        int r = regexec(&re, "a\n\xff[](){}*+?|\\", 3, m, 0);
        CHECK(r == 0 || r == REG_NOMATCH);
        regfree(&re);
      } else {
        CHECK(re.blocks == nullptr);
      }
    }
  static char all[256];
  // Byte i is stored at index i - 1, since a 0 would end the string. Index 255 stays 0 as the
  // terminator.
  for (int i = 1; i < 256; i++) all[i - 1] = (char)i;
  CHECK_EQ_INT(regcomp(&re, "[^[:alnum:]]+", REG_EXTENDED), 0);
  CHECK_EQ_INT(regexec(&re, all, 1, m, 0), 0);
  CHECK_EQ_INT(m[0].rm_so, 0);
  // Bytes 1 to 47 come before '0' (48) and none is alphanumeric. They occupy indexes 0 to 46, so
  // the first run ends at 47.
  CHECK_EQ_INT(m[0].rm_eo, '0' - 1);
  regfree(&re);
}
}  // namespace

// Each group compiles and frees its own expressions and shares no data with the others, so they
// can be reordered or run singly while chasing a failure.
int main() {
  runCases();
  compiledForm();
  arguments();
  manyGroups();
  stackLimits();
  errorTexts();
  hostile();
  return CHECK_DONE();
}
