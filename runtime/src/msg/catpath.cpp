// m_catpath: the catalog file through the NLSPATH templates.
#include <locale.h>
#include <nl_types.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zeb/msg.h>

namespace {
const char deftemplates[] = "/etc/nls/locale/%L/%N.cat";
// Longest path without its terminator; buf in m_catpath has one byte more.
const unsigned maxpath = 259;

// The parts of a locale name language_territory.codeset@modifier.
struct locparts {
  const char *p[4];
  unsigned n[4];
};

// The parts point into loc and are not terminated, so each needs its length. "de_AT.1252@x" gives
// "de", "AT", "1252" and "x"; an absent part keeps length 0 and adds nothing to a path.
locparts split(const char *loc) {
  locparts r = {};
  const char *s = loc;
  unsigned n = (unsigned)strcspn(s, "_.@");
  r.p[0] = s;
  r.n[0] = n;
  s += n;
  if (*s == '_') {
    n = (unsigned)strcspn(++s, ".@");
    r.p[1] = s;
    r.n[1] = n;
    s += n;
  }
  if (*s == '.') {
    n = (unsigned)strcspn(++s, "@");
    r.p[2] = s;
    r.n[2] = n;
    s += n;
  }
  if (*s == '@') {
    r.p[3] = s + 1;
    r.n[3] = (unsigned)strlen(s + 1);
  }
  return r;
}

// Appends n bytes; false when the path would pass the limit.
bool add(char *buf, unsigned &len, const char *s, unsigned n) {
  if (len + n > maxpath) return false;
  memcpy(buf + len, s, n);
  len += n;
  return true;
}
}  // namespace

// Returns an allocated path that the caller frees, or NULL. The templates are tried from left to
// right and the first expansion that stat finds wins.
extern "C" char *m_catpath(const char *name, int oflag) {
  if (!name) return 0;
  // A name with a separator or colon is already a path and is returned without checking that it
  // exists.
  if (strpbrk(name, "/\\:")) return strdup(name);
  const char *templ = getenv("NLSPATH");
  if (!templ) templ = deftemplates;
  const char *loc = oflag == NL_CAT_LOCALE ? setlocale(LC_MESSAGES, 0) : getenv("LANG");
  if (!loc) return 0;
  locparts lp = split(loc);
  unsigned namelen = (unsigned)strlen(name), loclen = (unsigned)strlen(loc);
  char buf[maxpath + 1];
  for (const char *t = templ;;) {
    const char *e = strchr(t, ';');
    if (!e) e = t + strlen(t);
    unsigned len = 0;
    bool ok = true;
    // An empty template stands for the bare name, as does the end of a list that closes with a
    // semicolon.
    if (t == e) {
      ok = add(buf, len, name, namelen);
    } else {
      for (const char *c = t; ok && c < e; ++c) {
        // A percent sign that ends its template has no letter after it and is copied as it stands.
        if (*c != '%' || c + 1 == e) {
          ok = add(buf, len, c, 1);
          continue;
        }
        switch (*++c) {
          case 'N': ok = add(buf, len, name, namelen); break;
          case 'L': ok = add(buf, len, loc, loclen); break;
          case 'l': ok = add(buf, len, lp.p[0], lp.n[0]); break;
          case 't': ok = add(buf, len, lp.p[1], lp.n[1]); break;
          case 'c': ok = add(buf, len, lp.p[2], lp.n[2]); break;
          case 'm': ok = add(buf, len, lp.p[3], lp.n[3]); break;
          case '%': ok = add(buf, len, c, 1); break;
          // An unknown letter keeps its percent sign, so c steps back one and two bytes are
          // copied.
          default: ok = add(buf, len, c - 1, 2); break;
        }
      }
    }
    // One template that expands past the limit ends the whole search; later ones are not tried.
    if (!ok) return 0;
    buf[len] = 0;
    struct stat st;
    if (stat(buf, &st) == 0) return strdup(buf);
    if (!*e) return 0;
    t = e + 1;
  }
}
