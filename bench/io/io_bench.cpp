// Stream and heap throughput: getc/putc and fgets/fputs over a large file in
// text and in binary mode, and a malloc/free churn. Built twice: against the
// suite's runtime and against mingw's C runtime (msvcrt).
//   io_bench getc_text|getc_bin|fgets_text|fgets_bin FILE
//   io_bench putc_text|putc_bin|fputs_text|fputs_bin FILE BYTES
//   io_bench malloc|malloc_small COUNT
//   io_bench free_many COUNT        COUNT small blocks, freed in random order
//   io_bench realloc_grow BYTES     one buffer grown by 1 byte to BYTES
//   io_bench none
// Prints "<work> <ms> <check>": the time of the work itself and a value that
// both builds must agree on (bytes and a hash of what was read or written,
// or a sum over the churn).
#ifdef ZEB_NATIVE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#else
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#endif
#include "../clock.h"

static FILE *open_or_die(const char *path, const char *mode) {
  FILE *fp = fopen(path, mode);
  if (!fp) {
    fprintf(stderr, "io_bench: cannot open %s\n", path);
    exit(2);
  }
  return fp;
}

// What was read: byte count and a running hash, the same for getc and fgets.
struct Sum {
  unsigned long long bytes = 0;
  unsigned hash = 0;
};

static Sum read_getc(const char *path, const char *mode) {
  FILE *fp = open_or_die(path, mode);
  Sum s;
  unsigned h = 0;
  unsigned long long n = 0;
  int c;
  while ((c = getc(fp)) != EOF) {
    h = h * 31 + (unsigned)c;
    ++n;
  }
  fclose(fp);
  s.bytes = n;
  s.hash = h;
  return s;
}

static Sum read_fgets(const char *path, const char *mode) {
  FILE *fp = open_or_die(path, mode);
  static char line[4096];
  Sum s;
  unsigned h = 0;
  unsigned long long n = 0;
  while (fgets(line, sizeof line, fp)) {
    const unsigned char *p = (const unsigned char *)line;
    for (; *p; ++p) h = h * 31 + *p;
    n += (unsigned long long)(p - (const unsigned char *)line);
  }
  fclose(fp);
  s.bytes = n;
  s.hash = h;
  return s;
}

// The text written: lines of 0 to 119 printable characters, each ending in
// '\n', about 64 KB of them, repeated until the byte count is reached.
enum { NLINES = 1100 };
static char *lines[NLINES];
static int lens[NLINES];

static void make_lines() {
  unsigned x = 12345;
  for (int i = 0; i < NLINES; ++i) {
    x = x * 1103515245u + 12345u;
    int len = (int)((x >> 16) % 120);
    lines[i] = (char *)malloc((size_t)len + 2);
    for (int j = 0; j < len; ++j) {
      x = x * 1103515245u + 12345u;
      lines[i][j] = (char)(' ' + (x >> 16) % 95);
    }
    lines[i][len] = '\n';
    lines[i][len + 1] = 0;
    lens[i] = len + 1;
  }
}

static Sum write_putc(const char *path, const char *mode, unsigned long long total) {
  FILE *fp = open_or_die(path, mode);
  Sum s;
  unsigned h = 0;
  unsigned long long n = 0;
  for (int i = 0; n < total; i = i + 1 == NLINES ? 0 : i + 1) {
    for (const char *p = lines[i]; *p; ++p) {
      putc(*p, fp);
      h = h * 31 + (unsigned char)*p;
    }
    n += (unsigned long long)lens[i];
  }
  if (fclose(fp) != 0) {
    fprintf(stderr, "io_bench: write error on %s\n", path);
    exit(2);
  }
  s.bytes = n;
  s.hash = h;
  return s;
}

static Sum write_fputs(const char *path, const char *mode, unsigned long long total) {
  FILE *fp = open_or_die(path, mode);
  Sum s;
  unsigned h = 0;
  unsigned long long n = 0;
  for (int i = 0; n < total; i = i + 1 == NLINES ? 0 : i + 1) {
    fputs(lines[i], fp);
    n += (unsigned long long)lens[i];
  }
  if (fclose(fp) != 0) {
    fprintf(stderr, "io_bench: write error on %s\n", path);
    exit(2);
  }
  // The hash of the same bytes, outside the timed part's inner loop.
  for (unsigned long long m = 0, i = 0; m < total; i = i + 1 == NLINES ? 0 : i + 1) {
    for (const char *p = lines[i]; *p; ++p) h = h * 31 + (unsigned char)*p;
    m += (unsigned long long)lens[i];
  }
  s.bytes = n;
  s.hash = h;
  return s;
}

// Churn: COUNT rounds of freeing a random one of 4096 slots and filling it
// again. Mixed: three requests in four of 8-128 bytes and one of 129-2048
// (about 1.3 MB live, well inside the runtime's 16 MB heap); small: all of
// 8-64 bytes.
enum { SLOTS = 4096 };
static void *slot[SLOTS];

static Sum churn(unsigned long count, bool small) {
  unsigned x = 777;
  unsigned h = 0;
  for (unsigned long i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    unsigned k = (x >> 8) % SLOTS;
    x = x * 1103515245u + 12345u;
    unsigned r = x >> 16;
    size_t n = small ? 8 + r % 57 : (r & 3) ? 8 + r % 121 : 129 + r % 1920;
    free(slot[k]);
    unsigned char *p = (unsigned char *)malloc(n);
    if (!p) {
      fprintf(stderr, "io_bench: malloc(%u) failed after %lu rounds\n", (unsigned)n, i);
      exit(2);
    }
    p[0] = (unsigned char)i;
    p[n - 1] = (unsigned char)k;
    h += p[0] + p[n - 1];
    slot[k] = p;
  }
  for (int k = 0; k < SLOTS; ++k) {
    free(slot[k]);
    slot[k] = 0;
  }
  Sum s;
  s.bytes = count;
  s.hash = h;
  return s;
}

// A program's exit from a big data set: COUNT blocks of 8-64 bytes, then
// every one freed in a random order.
static Sum free_many(unsigned long count) {
  void **v = (void **)malloc(count * sizeof *v);
  if (!v) exit(2);
  unsigned x = 4242, h = 0;
  for (unsigned long i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    size_t n = 8 + (x >> 16) % 57;
    unsigned char *p = (unsigned char *)malloc(n);
    if (!p) {
      fprintf(stderr, "io_bench: malloc(%u) failed after %lu blocks\n", (unsigned)n, i);
      exit(2);
    }
    p[0] = (unsigned char)i;
    h += p[0];
    v[i] = p;
  }
  for (unsigned long i = count; i > 1; --i) {
    x = x * 1103515245u + 12345u;
    unsigned long k = (x >> 8) % i;
    void *t = v[k];
    v[k] = v[i - 1];
    v[i - 1] = t;
  }
  for (unsigned long i = 0; i < count; ++i) free(v[i]);
  free(v);
  Sum s;
  s.bytes = count;
  s.hash = h;
  return s;
}

// A buffer grown one byte at a time, as a reader of unbounded input grows
// its line.
static Sum realloc_grow(unsigned long bytes) {
  unsigned char *p = 0;
  unsigned h = 0;
  for (unsigned long n = 1; n <= bytes; ++n) {
    unsigned char *q = (unsigned char *)realloc(p, n);
    if (!q) {
      fprintf(stderr, "io_bench: realloc(%lu) failed\n", n);
      exit(2);
    }
    p = q;
    p[n - 1] = (unsigned char)n;
  }
  for (unsigned long n = 0; n < bytes; n += 4096) h = h * 31 + p[n];
  free(p);
  Sum s;
  s.bytes = bytes;
  s.hash = h;
  return s;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: io_bench WORK [FILE [BYTES] | COUNT]\n");
    return 2;
  }
  const char *w = argv[1];
  const char *path = argc > 2 ? argv[2] : "";
  unsigned long long total = argc > 3 ? strtoul(argv[3], 0, 10) : 104857600ull;
  bool writes = !strncmp(w, "putc", 4) || !strncmp(w, "fputs", 5);
  if (writes) make_lines();
  double t = bench_ms();
  Sum s;
  if (!strcmp(w, "getc_text")) s = read_getc(path, "r");
  else if (!strcmp(w, "getc_bin")) s = read_getc(path, "rb");
  else if (!strcmp(w, "fgets_text")) s = read_fgets(path, "r");
  else if (!strcmp(w, "fgets_bin")) s = read_fgets(path, "rb");
  else if (!strcmp(w, "putc_text")) s = write_putc(path, "w", total);
  else if (!strcmp(w, "putc_bin")) s = write_putc(path, "wb", total);
  else if (!strcmp(w, "fputs_text")) s = write_fputs(path, "w", total);
  else if (!strcmp(w, "fputs_bin")) s = write_fputs(path, "wb", total);
  else if (!strcmp(w, "malloc")) s = churn(argc > 2 ? strtoul(argv[2], 0, 10) : 1000000ul, false);
  else if (!strcmp(w, "malloc_small")) s = churn(argc > 2 ? strtoul(argv[2], 0, 10) : 1000000ul, true);
  else if (!strcmp(w, "free_many")) s = free_many(argc > 2 ? strtoul(argv[2], 0, 10) : 200000ul);
  else if (!strcmp(w, "realloc_grow")) s = realloc_grow(argc > 2 ? strtoul(argv[2], 0, 10) : 1048576ul);
  else if (strcmp(w, "none")) {
    fprintf(stderr, "io_bench: unknown work %s\n", w);
    return 2;
  }
  t = bench_ms() - t;
  printf("%s %.1f %lu:%08x\n", w, t, (unsigned long)s.bytes, s.hash);
  return 0;
}
