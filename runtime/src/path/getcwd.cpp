/*
 * Fetches the directory from the system, respells it in place one component at a time, then has
 * m_fixname turn the separators and fold case where the volume does.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/path.h>
#include "path_int.h"

// The current directory with '/' separators and each component spelt as the
// file system stores it.
extern "C" char *getcwd(char *buf, unsigned size) {
  bool mine = false;
  if (!buf) {
    if (size < 261) size = 261;
    buf = (char *)malloc(size);
    if (!buf) {
      errno = ENOMEM;
      return 0;
    }
    mine = true;
  }
  DWORD n = GetCurrentDirectoryA(size, buf);
  if (n == 0 || n >= size) {
    if (n == 0) m_maperr();
    else errno = ERANGE;
    if (mine) free(buf);
    return 0;
  }
  for (char *sep = strpbrk(buf, "/\\"); sep;) {
    char *start = sep + 1, *end = start;
    while (*end && !path::issep(*end)) ++end;
    if (end > start) {
      // The path is cut after this component for the lookup, so "C:\Foo\Bar" is looked up as
      // "C:\Foo" first, then whole.
      char save = *end;
      *end = 0;
      path::storedcase(buf, start, (size_t)(end - start));
      *end = save;
    }
    sep = *end ? end : 0;
  }
  return m_fixname(buf, buf);
}
