// Pattern expansion, one component of the pattern at a time.
#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zeb/dir.h>
#include "../path/path_int.h"
#include "dir_int.h"

namespace {
const size_t NAMEMAX = 1024;   // longest name built; longer candidates are skipped

struct Walk {
  int flags;
  int (*errfunc)(const char *, int);
  glob_t *g;
  char name[NAMEMAX];
};

using path::issep;
bool magic(const char *s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] == '*' || s[i] == '?' || s[i] == '[') return true;
  return false;
}

// Adds the built name. known: the name came from a directory search (it
// exists; isdir tells its kind), so no status query is needed.
int add(Walk &w, size_t len, bool anymagic, bool known, bool isdir) {
  if (!known) {
    bool check = anymagic || !(w.flags & GLOB_NOCHECK) || (w.flags & GLOB_MARK);
    if (check) {
      struct stat st;
      if (stat(w.name, &st) < 0) return 0;
      isdir = S_ISDIR(st.st_mode);
    } else {
      isdir = false;
    }
  }
  if ((w.flags & GLOB_MARK) && isdir && len && !issep(w.name[len - 1])) {
    if (len + 1 >= NAMEMAX) return 0;
    w.name[len] = '/';
    w.name[len + 1] = 0;
  }
  return m_argvadd(w.g, w.name) < 0 ? GLOB_NOSPACE : 0;
}

// Walks pat (the rest of the pattern) with name[0..len) built so far.
int walk(Walk &w, const char *pat, size_t len, bool anymagic) {
  for (;;) {
    if (!*pat) {
      w.name[len] = 0;
      return add(w, len, anymagic, false, false);
    }
    // A drive prefix at the start of the pattern.
    if (len == 0 && pat[0] && pat[1] == ':' && !issep(pat[0])) {
      w.name[0] = pat[0];
      w.name[1] = ':';
      len = 2;
      pat += 2;
      continue;
    }
    if (issep(*pat)) {
      if (len + 1 >= NAMEMAX) return 0;
      w.name[len++] = *pat++;
      continue;
    }
    size_t n = 0;
    while (pat[n] && !issep(pat[n])) ++n;
    if (!magic(pat, n)) {
      if (len + n >= NAMEMAX) return 0;
      memcpy(w.name + len, pat, n);
      len += n;
      pat += n;
      continue;
    }
    // A component with pattern characters: search its directory.
    char comp[264];
    if (n >= sizeof comp) return 0;
    memcpy(comp, pat, n);
    comp[n] = 0;
    const char *rest = pat + n;
    char dirname[NAMEMAX];
    size_t dl = len;
    memcpy(dirname, w.name, dl);
    if (dl == 0) dirname[dl++] = '.';
    else if (issep(dirname[dl - 1]) && dl > 1 && !(dl == 3 && dirname[1] == ':')) {
      // Keep a lone leading separator (the root); drop any other trailing one.
      --dl;
    }
    dirname[dl] = 0;
    DIR *d = opendir(dirname);
    if (!d) {
      int e = errno;
      if ((w.errfunc && w.errfunc(dirname, e)) || (w.flags & GLOB_ERR)) return GLOB_ABORTED;
      return 0;
    }
    int fl = FNM_PERIOD | ((w.flags & GLOB_NOESCAPE) ? FNM_NOESCAPE : 0);
    int r = 0;
    while (struct dirent *e = readdir(d)) {
      if (fnmatch(comp, e->d_name, fl) != 0) continue;
      size_t el = strlen(e->d_name);
      if (len + el >= NAMEMAX) continue;
      memcpy(w.name + len, e->d_name, el + 1);
      if (*rest) {
        // Only directories can hold what the rest of the pattern names.
        if (!(d->fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        r = walk(w, rest, len + el, true);
      } else {
        r = add(w, len + el, true, true, (d->fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
      }
      if (r) break;
    }
    closedir(d);
    return r;
  }
}

int cmp(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }
}  // namespace

extern "C" int glob(const char *pattern, int flags, int (*errfunc)(const char *, int), glob_t *g) {
  if (!(flags & GLOB_DOOFFS)) g->gl_offs = 0;
  if (!(flags & GLOB_APPEND)) {
    size_t cap = g->gl_offs + 8;
    char **v = (char **)malloc(cap * sizeof(char *));
    if (!v) return GLOB_NOSPACE;
    for (size_t i = 0; i <= g->gl_offs; ++i) v[i] = 0;
    g->gl_pathv = v;
    g->gl_first = v + g->gl_offs;
    g->gl_cap = cap;
    g->gl_pathc = 0;
  }
  size_t before = g->gl_pathc;
  Walk *w = (Walk *)malloc(sizeof(Walk));
  if (!w) return GLOB_NOSPACE;
  w->flags = flags;
  w->errfunc = errfunc;
  w->g = g;
  int r = walk(*w, pattern, 0, false);
  free(w);
  if (r == 0 || r == GLOB_ABORTED) {
    size_t added = g->gl_pathc - before;
    if (added > 1 && !(flags & GLOB_NOSORT)) qsort(g->gl_first + before, added, sizeof(char *), cmp);
    if (r == 0 && added == 0) {
      if (flags & GLOB_NOCHECK) r = m_argvadd(g, pattern) < 0 ? GLOB_NOSPACE : 0;
      else r = GLOB_NOMATCH;
    }
  }
  if (g->gl_first) g->gl_first[g->gl_pathc] = 0;
  return r;
}

extern "C" void globfree(glob_t *g) {
  if (g->gl_first)
    for (size_t i = 0; i < g->gl_pathc; ++i) free(g->gl_first[i]);
  free(g->gl_pathv);
  g->gl_pathv = 0;
  g->gl_first = 0;
  g->gl_pathc = 0;
  g->gl_cap = 0;
}
