// Root-directory mapping: rooted names of the library's own files go under
// the directory that ROOTDIR names.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include "path_int.h"

namespace {
char *prefix;       // ROOTDIR as first found, without a trailing separator
size_t prefixlen;
char *mapbuf;       // reused by every call; a mapped name lives until the next
size_t mapcap;
}  // namespace

extern "C" char *m_rootpath(char *p) {
  if (!p || !path::issep(p[0])) return p;
  if (!prefix) {
    const char *r = getenv("ROOTDIR");
    if (!r) return p;
    size_t n = strlen(r);
    char *c = (char *)malloc(n + 1);
    if (!c) return p;
    memcpy(c, r, n + 1);
    if (n > 1 && path::issep(c[n - 1])) c[--n] = 0;
    prefix = c;
    prefixlen = n;
  }
  size_t plen = strlen(p);
  size_t need = prefixlen + plen + 1;
  if (need > mapcap) {
    // The old buffer goes only after the copy: p may be an earlier result.
    char *b = (char *)malloc(need);
    if (!b) return p;
    memcpy(b, prefix, prefixlen);
    memcpy(b + prefixlen, p, plen + 1);
    free(mapbuf);
    mapbuf = b;
    mapcap = need;
    return mapbuf;
  }
  memmove(mapbuf + prefixlen, p, plen + 1);
  memcpy(mapbuf, prefix, prefixlen);
  return mapbuf;
}
