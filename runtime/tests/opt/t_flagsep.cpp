// The option parser: a table of option strings and words, the results of
// each call, optind at the end and the messages written; then flagsep on
// the globals, restarting, and the messages from the catalog.
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <zeb/flagsep.h>
#include "check.h"
#include "msg/capture.h"

// Runs the parser to its end; each result is written as its character (or
// '$' for -1) followed by "(optarg)" when optarg is set.
static const char *runall(const char *optstring, char **argv, int argc, m_flagsepstate *st) {
  static char out[256];
  int n = 0;
  for (int i = 0; i < 40 && n < 200; i++) {
    int r = m_flagsep(argc, argv, optstring, st);
    out[n++] = r == -1 ? '$' : (char)r;
    if (r == -1) break;
    if (st->optarg) n += snprintf(out + n, sizeof out - n, "(%s)", st->optarg);
  }
  out[n] = 0;
  return out;
}

struct tcase {
  const char *optstring;
  const char *words[6];
  const char *want;
  int optind;
  int optopt;   // -1: not checked
  const char *err;
};

static const tcase cases[] = {
    {"abc:", {"-ab", "-c", "x", "file"}, "abc(x)$", 4, -1, ""},
    {"c:", {"-cx"}, "c(x)$", 2, 'c', ""},
    {"c:", {"-c"}, "?$", 2, 'c', "prog: Option -c argument missing\r\n"},
    {":c:", {"-c"}, ":$", 2, 'c', ""},
    {"c:", {"-c", "-x"}, "c(-x)$", 3, -1, ""},
    {"a:b", {"-ba", "val", "op"}, "ba(val)$", 3, -1, ""},
    {"a:b", {"-bavalue"}, "ba(value)$", 2, -1, ""},
    // Optional arguments only when attached.
    {"o;", {"-o"}, "o$", 2, 'o', ""},
    {"o;", {"-ofoo"}, "o(foo)$", 2, -1, ""},
    {"o;", {"-o", "foo"}, "o$", 2, -1, ""},
    {"o;a", {"-oa"}, "o(a)$", 2, -1, ""},
    // '+' options.
    {"+a", {"+5"}, "+(5)$", 2, '+', ""},
    {"a+", {"+", "7", "x"}, "+(7)$", 3, '+', ""},
    {"a+", {"-a", "+x", "+y", "-a"}, "a+(x)+(y)a$", 5, -1, ""},
    {"a", {"+5", "-a"}, "$", 1, -1, ""},
    {"+", {"+"}, "?$", 2, '+', "prog: Option + argument missing\r\n"},
    {":+", {"+"}, ":$", 2, '+', ""},
    // The lone "-" and "--".
    {"a", {"-", "-a"}, "$", 1, -1, ""},
    {"a-", {"-a", "-", "x"}, "a-$", 3, -1, ""},
    {"a", {"--", "-a"}, "$", 2, -1, ""},
    {"a", {"-a", "--"}, "a$", 3, -1, ""},
    {"a", {"-a", "x", "-a"}, "a$", 2, -1, ""},
    // Unknown options.
    {"a", {"-z"}, "?$", 2, 'z', "prog: Unknown option -z\r\n"},
    {":a", {"-z"}, "?$", 2, 'z', ""},
    {"a", {"-zaz"}, "?a?$", 2, 'z', "prog: Unknown option -z\r\nprog: Unknown option -z\r\n"},
    {"a:", {"-:"}, "?$", 2, ':', "prog: Unknown option -:\r\n"},
    {"o;", {"-;"}, "?$", 2, ';', "prog: Unknown option -;\r\n"},
    {"a+", {"-+"}, "?$", 2, '+', "prog: Unknown option -+\r\n"},
    {"", {"-a", "b"}, "?$", 2, 'a', "prog: Unknown option -a\r\n"},
    {"a", {}, "$", 1, -1, ""},
};

static void test_table() {
  for (const tcase &c : cases) {
    char *argv[8] = {(char *)"prog"};
    int argc = 1;
    while (argc < 7 && c.words[argc - 1]) argv[argc] = (char *)c.words[argc - 1], argc++;
    argv[argc] = 0;
    m_flagsepstate st = {0, 1, 1, 0, 0};
    char got[256];
    const char *err = capture::err([&] { strcpy(got, runall(c.optstring, argv, argc, &st)); });
    bool ok = strcmp(got, c.want) == 0 && st.optind == c.optind && strcmp(err, c.err) == 0 &&
              (c.optopt < 0 || st.optopt == c.optopt);
    if (!ok) {
      check::fail_str(__FILE__, __LINE__, c.optstring, got, c.want);
      check::fail_int(__FILE__, __LINE__, "optind", st.optind, c.optind);
      check::fail_int(__FILE__, __LINE__, "optopt", st.optopt, c.optopt);
      check::fail_str(__FILE__, __LINE__, "messages", err, c.err);
    }
  }
}

static void test_state() {
  char *argv[] = {(char *)"prog", (char *)"-c", (char *)"-z", 0, (char *)"-a"};
  // opterr 0: no messages.
  m_flagsepstate st = {0, 1, 0, 0, 0};
  const char *err = capture::err([&] {
    CHECK_EQ_INT(m_flagsep(3, argv, "c:", &st), 'c');
    CHECK_EQ_STR(st.optarg, "-z");
    st.optind = 1;
    st.offset = 0;
    CHECK_EQ_INT(m_flagsep(2, argv, "z", &st), '?');
  });
  CHECK_EQ_STR(err, "");
  // A NULL word ends the options; optind 0 restarts.
  st = {0, 3, 1, 0, 0};
  CHECK_EQ_INT(m_flagsep(5, argv, "a", &st), -1);
  CHECK_EQ_INT(st.optind, 3);
  st.optind = 0;
  CHECK_EQ_INT(m_flagsep(5, argv, "c:", &st), 'c');
  CHECK_EQ_INT(st.optind, 3);
  // A missing argument with a NULL word after the option.
  st = {0, 1, 0, 0, 0};
  CHECK_EQ_INT(m_flagsep(5, argv, ":c", &st), 'c');
  CHECK_EQ_INT(m_flagsep(5, argv, ":z:", &st), ':');
  CHECK(st.optarg == 0);
}

static void test_globals() {
  char *argv[] = {(char *)"prog", (char *)"-ab", (char *)"-c", (char *)"v", (char *)"op", 0};
  CHECK_EQ_INT(optind, 1);
  CHECK_EQ_INT(opterr, 1);
  CHECK(optarg == 0);
  CHECK_EQ_INT(flagsep(5, argv, "abc:"), 'a');
  CHECK_EQ_INT(optind, 1);
  CHECK_EQ_INT(flagsep(5, argv, "abc:"), 'b');
  CHECK_EQ_INT(optind, 2);
  CHECK_EQ_INT(flagsep(5, argv, "abc:"), 'c');
  CHECK_EQ_STR(optarg, "v");
  CHECK_EQ_INT(optopt, 'c');
  CHECK_EQ_INT(flagsep(5, argv, "abc:"), -1);
  CHECK_EQ_INT(optind, 4);
  // Restart.
  optind = 0;
  CHECK_EQ_INT(flagsep(5, argv, "abc:"), 'a');
  // Moving optind in the middle of a word starts a new word there.
  optind = 2;
  CHECK_EQ_INT(flagsep(5, argv, "abc:"), 'c');
  CHECK_EQ_INT(optind, 4);
  // opterr 0 keeps flagsep quiet.
  opterr = 0;
  optind = 1;
  const char *err = capture::err([&] { CHECK_EQ_INT(flagsep(5, argv, "c:"), '?'); });
  CHECK_EQ_STR(err, "");
  CHECK_EQ_INT(optopt, 'a');
  opterr = 1;
}

// The messages are catalog messages: in de_DE, message 613 has its own text.
static void test_catalog() {
  static char *env[] = {(char *)"ROOTDIR=msg/root", (char *)"NLSPATH=msg/nls/%L/%N.cat", 0};
  environ = env;
  if (!setlocale(LC_MESSAGES, "de_DE")) {
    check::fail(__FILE__, __LINE__, "setlocale de_DE");
    return;
  }
  char *argv[] = {(char *)"myscript", (char *)"-z", (char *)"-c", 0};
  m_flagsepstate st = {0, 1, 1, 0, 0};
  const char *err = capture::err([&] { CHECK_EQ_STR(runall("c:", argv, 3, &st), "??$"); });
  CHECK_EQ_STR(err, "myscript: Unbekannte Option -z\r\nmyscript: Option -c argument missing\r\n");
  setlocale(LC_MESSAGES, "POSIX");
}

int main() {
  test_table();
  test_state();
  test_globals();
  test_catalog();
  return CHECK_DONE();
}
