// Appending to an argument vector (also glob's result record).
#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/dir.h>

// Keeps one free slot behind the entries so the vector can always be ended
// with NULL.
extern "C" int m_argvadd(glob_t *v, const char *s) {
  size_t used = v->gl_offs + v->gl_pathc;
  if (!v->gl_pathv || used + 1 >= v->gl_cap) {
    size_t cap = v->gl_pathv ? v->gl_cap * 2 : (v->gl_offs + 8);
    if (cap < used + 2) cap = used + 2;
    char **nv = (char **)realloc(v->gl_pathv, cap * sizeof(char *));
    if (!nv) return -2;
    if (!v->gl_pathv)
      for (size_t i = 0; i < v->gl_offs; ++i) nv[i] = 0;
    v->gl_pathv = nv;
    v->gl_first = nv + v->gl_offs;
    v->gl_cap = cap;
  }
  if (!s) {
    v->gl_first[v->gl_pathc] = 0;
    return 0;
  }
  size_t n = strlen(s) + 1;
  char *c = (char *)malloc(n);
  if (!c) return -2;
  memcpy(c, s, n);
  v->gl_first[v->gl_pathc++] = c;
  v->gl_first[v->gl_pathc] = 0;
  return 0;
}
