// Formatting and number-parsing throughput: printf/sprintf of a million
// integers, strings and doubles; sscanf/strtol of a million numbers. Built
// twice: against the suite's runtime and against mingw's C runtime.
//   format_bench [COUNT]     (output of the printf runs goes to a file,
//                            format_bench.out, removed afterwards)
// Prints one "<work> <ms>" line per measurement.
#ifdef ZEB_NATIVE
#include <cstdio>
#include <cstdlib>
#else
#include <stdio.h>
#include <stdlib.h>
#endif
#include "../clock.h"

static volatile long sink;

int main(int argc, char **argv) {
  int n = argc > 1 ? atoi(argv[1]) : 1000000;
  FILE *out = fopen("format_bench.out", "w");
  if (!out) {
    fprintf(stderr, "format_bench: cannot open format_bench.out\n");
    return 1;
  }
  static char buf[128];
  double t;
  struct Run { const char *name; double ms; } runs[8];
  int k = 0;

  t = bench_ms();
  for (int i = 0; i < n; ++i) fprintf(out, "%d %5x\n", i * 7919, i);
  runs[k++] = {"fprintf_int", bench_ms() - t};
  t = bench_ms();
  for (int i = 0; i < n; ++i) fprintf(out, "%s|%-8s|\n", "word", i & 1 ? "odd" : "even");
  runs[k++] = {"fprintf_str", bench_ms() - t};
  t = bench_ms();
  for (int i = 0; i < n; ++i) fprintf(out, "%g %.3f\n", i * 0.37, i / 7.0);
  runs[k++] = {"fprintf_dbl", bench_ms() - t};
  t = bench_ms();
  for (int i = 0; i < n; ++i) sink += sprintf(buf, "%d:%s:%08x", i, "abc", i * 31);
  runs[k++] = {"sprintf_mix", bench_ms() - t};
  t = bench_ms();
  for (int i = 0; i < n; ++i) sink += sprintf(buf, "%e", i * 1.25e-3);
  runs[k++] = {"sprintf_dbl", bench_ms() - t};

  static char nums[64];
  sprintf(nums, "123456 -98765 0x1f");
  t = bench_ms();
  for (int i = 0; i < n; ++i) {
    int a, b, c;
    sink += sscanf(nums, "%d %d %i", &a, &b, &c);
  }
  runs[k++] = {"sscanf_int", bench_ms() - t};
  t = bench_ms();
  for (int i = 0; i < n; ++i) sink += strtol(nums, nullptr, 10) + strtol(nums + 7, nullptr, 10);
  runs[k++] = {"strtol", bench_ms() - t};
  fclose(out);
  remove("format_bench.out");
  for (int i = 0; i < k; ++i) printf("%s %.1f\n", runs[i].name, runs[i].ms);
  return 0;
}
