// The matcher of an earlier revision (old_regexec and old_m_regsub, built by
// ab.sh from that revision's sources) against the present one over every
// line of a text: one line per row with the best of 20 passes of each, run
// in turn, and whether their results agree.
//   ab TEXTFILE [ROWS]   (ROWS: the names to run, in one word)
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/regex.h>
#include "clock.h"

extern "C" int old_regexec(const regex_t *, const char *, size_t, regmatch_t *, int);
extern "C" int old_m_regsub(regex_t *, const char *, const char *, char *, int, int *);

namespace {
char **lines;
size_t nlines;

struct Row {
  const char *name, *pat;
  int nmatch;        // regexec's table size
  const char *repl;  // or m_regsub with this replacement
};

const Row rows[] = {
  {"literal", "zebra", 1, nullptr},
  {"bracket-star", "[a-z]*ing", 1, nullptr},
  {"anchored", "^The [a-z]+ [a-z]+$", 1, nullptr},
  {"alternation", "cat|dog|bird", 1, nullptr},
  {"gamma-delta", "gamma delta", 0, nullptr},
  {"alpha-beta", "^(alpha|beta) .*a$", 0, nullptr},
  {"match-10", "[0-9]+\\.[0-9]+", 10, nullptr},
  {"gsub-a", "a", 0, "A"},
  {"gsub-the", "the", 0, "THE"},
  {"gsub-set", "[aeiou]", 0, "-"},
  {"gsub-word", "[a-z]+", 0, "<&>"},
};

// A sum of every result, so that the two can be compared.
long pass(const Row &r, regex_t *re, bool old) {
  static char out[8192];
  regmatch_t m[10];
  long sum = 0;
  for (size_t i = 0; i < nlines; i++) {
    if (r.repl) {
      int w = 0;
      int rc = old ? old_m_regsub(re, r.repl, lines[i], out, sizeof out, &w)
                   : m_regsub(re, r.repl, lines[i], out, sizeof out, &w);
      sum += rc * 1000 + w + (long)strlen(out) * 7;
    } else {
      regmatch_t *pm = r.nmatch ? m : nullptr;
      int rc = old ? old_regexec(re, lines[i], r.nmatch, pm, 0) : regexec(re, lines[i], r.nmatch, pm, 0);
      sum += rc == 0;
      if (rc == 0 && r.nmatch) sum += m[0].rm_so * 3 + m[0].rm_eo * 5;
    }
  }
  return sum;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: ab TEXTFILE [ROWS]\n");
    return 2;
  }
  FILE *fp = fopen(argv[1], "rb");
  if (!fp) {
    fprintf(stderr, "ab: cannot open %s\n", argv[1]);
    return 1;
  }
  fseek(fp, 0, SEEK_END);
  long size = ftell(fp);
  fseek(fp, 0, SEEK_SET);
  char *text = size >= 0 ? (char *)malloc((size_t)size + 1) : nullptr;
  if (!text) return 1;
  size_t len = fread(text, 1, (size_t)size, fp);
  fclose(fp);
  text[len] = 0;
  size_t n = 1;
  for (size_t i = 0; i < len; i++) n += text[i] == '\n';
  lines = (char **)malloc(n * sizeof *lines);
  lines[nlines++] = text;
  for (size_t i = 0; i < len; i++)
    if (text[i] == '\n') {
      text[i] = 0;
      if (i + 1 < len) lines[nlines++] = text + i + 1;
    }
  for (const Row &r : rows) {
    if (argc > 2 && !strstr(argv[2], r.name)) continue;
    regex_t re;
    if (regcomp(&re, r.pat, REG_EXTENDED) != 0) return 1;
    double best_old = 1e30, best_new = 1e30;
    long sum_old = 0, sum_new = 0;
    for (int round = 0; round < 20; round++) {
      // in turn, each first half of the time
      bool old_first = round & 1;
      for (int k = 0; k < 2; k++) {
        bool old = old_first == (k == 0);
        double t0 = bench_ms();
        long sum = pass(r, &re, old);
        double t = bench_ms() - t0;
        if (old) {
          sum_old = sum;
          if (t < best_old) best_old = t;
        } else {
          sum_new = sum;
          if (t < best_new) best_new = t;
        }
      }
    }
    printf("%-14s old %8.1f ms  new %8.1f ms  new/old %.2f  %s\n", r.name, best_old, best_new,
           best_new / best_old, sum_old == sum_new ? "same" : "DIFFER");
    regfree(&re);
  }
  return 0;
}
