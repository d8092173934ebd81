// The catalog through NLSPATH and the LC_MESSAGES locale: m_catpath's
// substitutions, the lookup reopening the catalog when the locale changes,
// and m_catname.
#include <errno.h>
#include <locale.h>
#include <nl_types.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>
#include "check.h"
#include "msg/capture.h"

// The environment the test runs with; slot 0 and 1 are changed by the cases.
static char *env[8];

static void setenv2(const char *nlspath, const char *lang) {
  static char nb[512], lb[128];
  int i = 0;
  env[i++] = (char *)"ROOTDIR=msg/root";
  if (nlspath) {
    strcpy(nb, "NLSPATH=");
    strcat(nb, nlspath);
    env[i++] = nb;
  }
  if (lang) {
    strcpy(lb, "LANG=");
    strcat(lb, lang);
    env[i++] = lb;
  }
  env[i] = 0;
  environ = env;
}

static void test_catpath() {
  struct {
    const char *nlspath, *lang, *name, *want;
  } cases[] = {
      // The first alternative that exists.
      {"msg/x/%N.cat;msg/nls/%l_DE/%N.cat", "de_DE.850@euro", "zeb", "msg/nls/de_DE/zeb.cat"},
      {"msg/nls/%L/%N.cat", "de_DE", "zeb", "msg/nls/de_DE/zeb.cat"},
      {"msg/nls/%L/%N.cat", "it_IT", "zeb", 0},
      {"msg/nls/%l_%t/%N.cat", "fr_FR.1252@x", "zeb", "msg/nls/fr_FR/zeb.cat"},
      {"msg/nls/de_%t/%N.cat", "xx_DE", "other", "msg/nls/de_DE/other.cat"},
      // Each part of the locale name.
      {"msg/nls/de_DE/%c%t%m%N.cat", "de", "zeb", "msg/nls/de_DE/zeb.cat"},
      {"msg/nls/%l%%DE/zeb.cat;msg/nls/%l_DE/zeb.cat", "de", "zeb", "msg/nls/de_DE/zeb.cat"},
      {"msg/nls/%cDE/%m.cat", "z.de_@zeb", "zeb", "msg/nls/de_DE/zeb.cat"},
      {"msg/nls/%t/%N.cat", "xx_de_DE", "zeb", "msg/nls/de_DE/zeb.cat"},
      // '%' with another character stays as it is.
      {"msg/nls/%q/%N.cat", "de", "zeb", 0},
      {"msg/fixture.cat%", "de", "zeb", 0},
      // An empty alternative is the name itself.
      {";msg/nls/de_DE/zeb.cat", "de", "msg-none", "msg/nls/de_DE/zeb.cat"},
      {"msg/none;", "de", "msg", "msg"},
      {"msg/none;;x", "de", "fixture.cat", 0},
      // A name with a directory part is the path.
      {"msg/none", "de", "msg/fixture.cat", "msg/fixture.cat"},
      {"msg/none", "de", "a:b", "a:b"},
      {"msg/none", "de", "a\\b", "a\\b"},
      // No LANG: no path.
      {"msg/nls/de_DE/zeb.cat", 0, "zeb", 0},
      // A path longer than 259 characters ends the search.
      {"msg/%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N;msg/nls/de_DE/zeb.cat", "de",
       "0123456789", 0},
      {"msg/%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N;msg/nls/de_DE/zeb.cat", "de",
       "0123456789", "msg/nls/de_DE/zeb.cat"},
      // 259 characters are allowed, 260 are not.
      {"msg/%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N12345;msg/nls/de_DE/zeb.cat", "de",
       "0123456789", "msg/nls/de_DE/zeb.cat"},
      {"msg/%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N123456;msg/nls/de_DE/zeb.cat", "de",
       "0123456789", 0},
  };
  for (auto &c : cases) {
    setenv2(c.nlspath, c.lang);
    char *p = m_catpath(c.name, 0);
    if (c.want) CHECK_EQ_STR(p, c.want);
    else if (p) check::fail_str(__FILE__, __LINE__, c.nlspath, p, "(null)");
    free(p);
  }
  // "/x/zeb.cat", then "msg/nls/de/zeb", which exists.
  setenv2("/x/%N.cat;msg/nls/%l/%N", "de_DE.850@euro");
  char *p = m_catpath("zeb", 0);
  CHECK_EQ_STR(p, "msg/nls/de/zeb");
  free(p);
  // Without NLSPATH the system's directory is searched, where there is none.
  setenv2(0, "de_DE");
  CHECK(m_catpath("zeb", 0) == 0);
  CHECK(m_catpath("zeb", 1) == 0);
}

static void test_reopen() {
  setenv2("msg/nls/%L/%N.cat", 0);
  CHECK_EQ_STR(setlocale(LC_MESSAGES, 0), "POSIX");
  errno = 55;
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "unknown error");
  CHECK_EQ_INT(errno, 55);
  CHECK(setlocale(LC_MESSAGES, "de_DE") != 0);
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "Unbekannter Fehler");
  CHECK_EQ_STR(m_msgtext(696, "result too large", "E"), "Ergebnis zu gross");
  CHECK_EQ_STR(m_strmsg("642##not there"), "not there");
  CHECK_EQ_STR(strerror(-4), "Ergebnis zu gross");
  CHECK_EQ_STR(strerror(-9), "Unbekannter Fehler");
  CHECK_EQ_INT(errno, 55);

  // The error routine looks its message up too.
  m_progname = (char *)"pakt";
  errno = -4;
  CHECK_EQ_STR(capture::err([] { m_error("3581##!memory allocation failure"); }),
               "pakt: Speicher voll: Ergebnis zu gross\r\n");
  m_progname = 0;

  CHECK(setlocale(LC_MESSAGES, "fr_FR") != 0);
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "erreur inconnue");
  CHECK_EQ_STR(m_strmsg("696##result too large"), "result too large");
  CHECK(setlocale(LC_MESSAGES, "POSIX") != 0);
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "unknown error");
  CHECK(setlocale(LC_MESSAGES, "de_DE") != 0);
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "Unbekannter Fehler");

  // Another catalog name, then back to "zeb".
  m_catname("other");
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "anderer Katalog");
  CHECK_EQ_STR(m_strmsg("696##result too large"), "result too large");
  m_catname(0);
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "Unbekannter Fehler");
  m_catname("none");
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "unknown error");
  m_msgclose();
  CHECK_EQ_STR(m_strmsg("641##unknown error"), "Unbekannter Fehler");

  // A catalog that is not one gives the defaults.
  m_catname("msg/nomagic.cat");
  CHECK_EQ_STR(m_strmsg("1##default"), "default");
  m_catname("msg/fixture.cat");
  CHECK_EQ_STR(m_strmsg("1##default"), "one");
  m_msgclose();
}

int main() {
  test_catpath();
  test_reopen();
  return CHECK_DONE();
}
