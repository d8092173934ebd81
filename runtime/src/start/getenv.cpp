/*
 * Returns a pointer into the first environ entry whose text before '=' equals name.
 */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" char *getenv(const char *name) {
  if (!environ || !name) return 0;
  size_t n = strlen(name);
  for (char **e = environ; *e; ++e)
    if (strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
  return 0;
}
