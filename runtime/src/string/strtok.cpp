// strtok: the position between calls is held in one static.
#include <string.h>
#include "string_int.h"

namespace {
char *tokpos;
}

extern "C" char *strtok(char *s, const char *delim) {
  if (!s) s = tokpos;
  if (!s) return 0;
  s += strspn(s, delim);
  if (!*s) {
    tokpos = 0;
    return 0;
  }
  char *tok = s;
  s += strcspn(s, delim);
  if (*s) *s++ = 0;
  tokpos = s;
  return tok;
}
