// strdup: a heap copy, or NULL when the heap is full.
#include <stdlib.h>
#include <string.h>
#include "string_int.h"

extern "C" char *strdup(const char *s) {
  size_t n = strlen(s) + 1;
  char *d = (char *)malloc(n);
  if (d) memcpy(d, s, n);
  return d;
}
