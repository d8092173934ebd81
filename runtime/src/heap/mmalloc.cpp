// Allocating helpers that report failure themselves.
#include <stdlib.h>
#include <string.h>
#include <zeb/heap.h>
#include <zeb/msg.h>

namespace {
const char nomem[] = "3581##!memory allocation failure";
}

// Never returns NULL: when malloc fails, the process exits with status 1.
extern "C" void *m_malloc(unsigned n) {
  void *p = malloc(n);
  if (!p) {
    m_error(nomem);
    exit(1);
  }
  return p;
}

// Unlike m_malloc, this returns NULL after the message, so callers must check; the copy is theirs
// to free.
extern "C" char *m_strdup(const char *s) {
  size_t n = strlen(s) + 1;
  char *p = (char *)malloc(n);
  if (!p) {
    m_error(nomem);
    return 0;
  }
  memcpy(p, s, n);
  return p;
}
