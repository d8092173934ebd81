// regexec over every line of a text for four kinds of pattern, and single
// calls of hostile patterns (each state of their plain backtracking explored
// again and again) on the subjects that show it. Built twice: against the
// suite's runtime (run under Wine) and, with ZEB_HOST, against the host's
// own regex (a native Linux program).
//   regex_bench TEXTFILE  ->  one line per pattern: name milliseconds (the
//   best of five passes) matches; then one line per hostile pattern: name
//   milliseconds (the best of three calls) result (code, and the offsets of
//   the match and of its first sub-match)
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "../clock.h"

// head followed by n copies of c
static char *repeat(const char *head, char c, int n) {
  size_t hl = strlen(head);
  char *s = (char *)malloc(hl + (size_t)n + 1);
  if (!s) exit(1);
  memcpy(s, head, hl);
  memset(s + hl, c, (size_t)n);
  s[hl + n] = 0;
  return s;
}

static void hostile() {
  static const struct { const char *name, *pat; int cflags; const char *head; char c; int n; } rows[] = {
    {"dotstar2", "a.*.*b", 0, "b", 'a', 6000},
    {"dotstar3", "a.*.*.*b", 0, "b", 'a', 1200},
    {"alt-dotstar2", "(a|)a.*.*b", REG_EXTENDED, "b", 'a', 4000},
    {"group255", "(.*){255}", REG_EXTENDED, "cAa", 'a', 0},
    {"starstar", "(.*)*x", REG_EXTENDED, "abababababababababababababababx", 'x', 0},
    {"starstar-bre", "\\(.*\\)*x", 0, "abababababababababababababababx", 'x', 0},
    {"dotstar3-30k", "a.*.*.*b", 0, "b", 'a', 30000},
  };
  for (const auto &r : rows) {
    regex_t re;
    if (regcomp(&re, r.pat, r.cflags) != 0) {
      fprintf(stderr, "regex_bench: cannot compile %s\n", r.pat);
      exit(1);
    }
    char *subj = repeat(r.head, r.c, r.n);
    regmatch_t m[2];
    int rc = 0;
    double best = 1e30;
    for (int round = 0; round < 3; round++) {
      double t0 = bench_ms();
      rc = regexec(&re, subj, 2, m, 0);
      double t = bench_ms() - t0;
      if (t < best) best = t;
    }
    if (rc == 0) printf("%s %.1f 0:%d-%d,%d-%d\n", r.name, best, (int)m[0].rm_so, (int)m[0].rm_eo, (int)m[1].rm_so, (int)m[1].rm_eo);
    else printf("%s %.1f %d\n", r.name, best, rc);
    free(subj);
    regfree(&re);
  }
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: regex_bench TEXTFILE\n");
    return 2;
  }
  FILE *fp = fopen(argv[1], "rb");
  if (!fp) {
    fprintf(stderr, "regex_bench: cannot open %s\n", argv[1]);
    return 1;
  }
  // the runtime's heap is one 16 MB region: take just what the file needs
  fseek(fp, 0, SEEK_END);
  long size = ftell(fp);
  fseek(fp, 0, SEEK_SET);
  if (size < 0) return 1;
  size_t len = 0, n;
  char *text = (char *)malloc((size_t)size + 1);
  if (!text) {
    fprintf(stderr, "regex_bench: no memory for %ld bytes\n", size);
    return 1;
  }
  while (len < (size_t)size && (n = fread(text + len, 1, (size_t)size - len, fp)) > 0) len += n;
  fclose(fp);
  text[len] = 0;
  // lines as NUL-terminated strings
  size_t nlines = 0;
  for (size_t i = 0; i < len; i++) nlines += text[i] == '\n';
  char **lines = (char **)malloc((nlines + 1) * sizeof *lines);
  size_t k = 0;
  lines[k++] = text;
  for (size_t i = 0; i < len; i++)
    if (text[i] == '\n') {
      text[i] = 0;
      if (i + 1 < len) lines[k++] = text + i + 1;
    }
  static const struct { const char *name, *pat; } pats[] = {
    {"literal", "zebra"},
    {"bracket-star", "[a-z]*ing"},
    {"anchored", "^The [a-z]+ [a-z]+$"},
    {"alternation", "cat|dog|bird"},
  };
  for (const auto &p : pats) {
    regex_t re;
    if (regcomp(&re, p.pat, REG_EXTENDED) != 0) {
      fprintf(stderr, "regex_bench: cannot compile %s\n", p.pat);
      return 1;
    }
    regmatch_t m[1];
    long matches = 0;
    double best = 1e30;
    for (int round = 0; round < 5; round++) {
      matches = 0;
      double t0 = bench_ms();
      for (size_t i = 0; i < k; i++) matches += regexec(&re, lines[i], 1, m, 0) == 0;
      double t = bench_ms() - t0;
      if (t < best) best = t;
    }
    printf("%s %.1f %ld\n", p.name, best, matches);
    regfree(&re);
  }
  hostile();
  return 0;
}
