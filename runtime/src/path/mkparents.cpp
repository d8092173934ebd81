#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/path.h>
#include "../rt.h"
#include "path_int.h"

// Creates every missing parent directory of p (not p itself). p is cut at its
// last separator for the time of the call and put back before returning.
extern "C" int m_mkparents(char *p) {
  char *last = 0;
  for (char *q = p; *q; ++q)
    if (path::issep(*q) && (q == p || !path::issep(q[-1]))) last = q;
  if (!last || last == p) return 0;
  char *cut = last;
  if (last == p + 2 && p[1] == ':') ++cut;   // "X:/" keeps its separator
  char save = *cut;
  *cut = 0;
  int r;
  struct stat st;
  if (stat(p, &st) == 0) {
    if (S_ISDIR(st.st_mode)) r = 0;
    else {
      errno = ENOTDIR;
      r = -1;
    }
  } else if (errno == ENOENT || errno == ENOTDIR) {
    r = m_mkparents(p);
    if (r == 0) {
      char *base = p;
      for (char *q = p; *q; ++q)
        if (path::issep(*q)) base = q + 1;
      if (!(base[0] == '.' && base[1] == 0)) {
        int old = m_umask;
        m_umask &= ~0300;
        r = mkdir(p, 0777);
        m_umask = old;
        if (r < 0 && errno == EEXIST) r = 0;
      }
    }
  } else {
    r = -1;
  }
  *cut = save;
  return r;
}
