// setlocale: names from the caller or from the environment, validated by the
// locale directory's LC_CTYPE file.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zeb/locale.h>
#include "locale_int.h"

namespace {
bool valid(const char *name) {
  if (!name || !*name) return false;
  if (m_isposix(name)) return true;
  char *p = m_lcfile(name, "LC_CTYPE");
  if (!p) return false;
  struct stat st;
  bool ok = stat(p, &st) == 0;
  free(p);
  return ok;
}

// The value of an environment variable when it is set and not empty.
const char *envname(const char *var) {
  const char *v = getenv(var);
  return v && *v ? v : 0;
}

// Gives one category a (valid) name; a new name puts the built-in values back
// and marks the category for loading.
bool setone(int cat, const char *name) {
  m_lcentry &e = m_lctab[cat];
  if (e.locname && strcmp(e.locname, name) == 0) return true;
  char *copy = strcmp(name, "POSIX") == 0 ? m_posixname : strdup(name);
  if (!copy) return false;
  if (e.locname != m_posixname) free(e.locname);
  e.locname = copy;
  e.posix = m_isposix(name);
  if (cat == LC_ALL || cat == LC_LOCDEF) return true;
  m_lcbuiltin(cat);
  e.changed = !e.posix;
  if (cat == LC_CTYPE && e.changed) m_loadlocale(LC_CTYPE);
  return true;
}

// Gives every category, LC_ALL included, the same name.
bool setall(const char *name) {
  for (int c = 0; c <= LC_ALL; c++)
    if (!setone(c, name)) return false;
  return true;
}
}  // namespace

extern "C" char *setlocale(int category, const char *name) {
  if (category < 0 || category > LC_ALL) return 0;
  if (!name) return m_lctab[category].locname;
  if (*name) {
    if (!valid(name)) return 0;
    if (!(category == LC_ALL ? setall(name) : setone(category, name))) return 0;
    return m_lctab[category].locname;
  }
  if (category == LC_ALL) {
    const char *all = envname("LC_ALL");
    if (all && valid(all)) return setall(all) ? m_lctab[LC_ALL].locname : 0;
    const char *lang = envname("LANG");
    bool langok = lang && valid(lang);
    for (int c = 0; c < LC_ALL; c++) {
      const char *v = envname(m_lctab[c].name);
      if (!v || !valid(v)) v = langok ? lang : "POSIX";
      if (!setone(c, v)) return 0;
    }
    if (!setone(LC_ALL, m_lctab[LC_CTYPE].locname)) return 0;
    return m_lctab[LC_ALL].locname;
  }
  const char *v = envname("LC_ALL");
  if (!v) v = envname(m_lctab[category].name);
  if (!v) v = envname("LANG");
  if (!v || !valid(v)) v = "POSIX";
  if (!setone(category, v)) return 0;
  return m_lctab[category].locname;
}
