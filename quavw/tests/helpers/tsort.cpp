// tsort: the tests' filter that sorts its input lines (bytes compared).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {
// qsort hands over pointers to the array's elements, which are char pointers themselves, hence the
// extra dereference.
int compare(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }
}  // namespace

int main() {
  static char line[4096];
  char **lines = 0;
  size_t n = 0, cap = 0;
  while (fgets(line, sizeof line, stdin)) {
    if (n == cap) {
      // Doubling from 64 keeps the copying down: the 65th line grows the array to 128.
      cap = cap ? cap * 2 : 64;
      lines = (char **)realloc(lines, cap * sizeof *lines);
      if (!lines) return 1;
    }
    lines[n] = strdup(line);
    if (!lines[n++]) return 1;
  }
  qsort(lines, n, sizeof *lines, compare);
  for (size_t i = 0; i < n; ++i) fputs(lines[i], stdout);
  return 0;
}
