// Catalog message lookup: set 1 of the catalog ("zeb" unless m_catname named
// another) for the LC_MESSAGES locale, opened on first use and again whenever
// that locale changes.
#include <errno.h>
#include <locale.h>
#include <nl_types.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>

namespace {
char *catname;          // NULL: "zeb"
m_catd cat = M_CATFAIL; // the open catalog
char *catloc;           // the locale name of the last open attempt, NULL none

void forget() {
  if (cat != M_CATFAIL) catclose(cat);
  cat = M_CATFAIL;
  free(catloc);
  catloc = 0;
}
}  // namespace

extern "C" {

void m_catname(const char *name) {
  forget();
  free(catname);
  catname = name ? strdup(name) : 0;
}

void m_msgclose(void) { m_catname(0); }

char *m_msgtext(int msgno, const char *deftext, const char *) {
  int saved = errno;
  const char *loc = setlocale(LC_MESSAGES, 0);
  if (!loc) loc = "";
  if (!catloc || strcmp(catloc, loc) != 0) {
    forget();
    catloc = strdup(loc);
    cat = catopen(catname ? catname : "zeb", NL_CAT_LOCALE);
    if (cat != M_CATFAIL) atexit(m_msgclose);
  }
  char *r = cat != M_CATFAIL ? catgets(cat, 1, msgno, deftext) : (char *)deftext;
  errno = saved;
  return r;
}

char *m_strmsg(const char *s) {
  int saved = errno;
  char *end;
  long n = strtol(s, &end, 0);
  char *r = (char *)s;
  if (end != s && end[0] == '#' && end[1] == '#') r = m_msgtext((int)n, end + 2, 0);
  errno = saved;
  return r;
}
}
