// codecdrv: drives the codecs from standard input to standard output.
//   codecdrv -b N            compress at width N; the ratio on standard error
//   codecdrv -d [-p LIST] [-n N]
//                            expand; LIST (counts separated by commas, used
//                            in turn) caps what each callback call delivers,
//                            N is the size of each expand_read (default 1024)
//   codecdrv -s MAX          expand the whole input once, then again with
//                            every pair of caps a,b (1..MAX) and read sizes
//                            1, 7 and 4096; report any output that differs
// Errors: the codec's text on standard error, status 1; input that is not
// compressed: status 2.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>
#include <zeb/stdio.h>
#include "codec.h"

namespace {
int pattern[64];
int npattern, next_pattern;

// Input from memory instead of standard input (split mode).
const unsigned char *mem;
unsigned mem_len, mem_pos;
bool from_mem;

int read_cb(void *buf, int n) {
  if (npattern) {
    int cap = pattern[next_pattern++ % npattern];
    if (cap < n) n = cap;
  }
  if (!from_mem) return (int)fread(buf, 1, (size_t)n, stdin);
  unsigned left = mem_len - mem_pos;
  if ((unsigned)n > left) n = (int)left;
  memcpy(buf, mem + mem_pos, (size_t)n);
  mem_pos += (unsigned)n;
  return n;
}

// Expands the memory input with the current caps; the output's length, or
// -1 on an error. out holds up to cap bytes of it.
long expand_mem(unsigned char *out, unsigned cap, int chunk) {
  mem_pos = 0;
  next_pattern = 0;
  if (expand_open(read_cb) != 1) return -1;
  long total = 0;
  for (;;) {
    unsigned char buf[4096];
    int n = expand_read(buf, chunk);
    if (n < 0) {
      expand_close(1);
      return -1;
    }
    if (n == 0) break;
    if ((unsigned long)total + (unsigned)n <= cap) memcpy(out + total, buf, (size_t)n);
    total += n;
  }
  expand_close(1);
  return total;
}

int split_mode(int max) {
  static unsigned char in[1 << 20];
  unsigned len = (unsigned)fread(in, 1, sizeof in, stdin);
  mem = in;
  mem_len = len;
  from_mem = true;
  static unsigned char whole[1 << 20], part[1 << 20];
  long want = expand_mem(whole, sizeof whole, 4096);
  if (want < 0) {
    fprintf(stderr, "codecdrv: the whole input does not expand\n");
    return 1;
  }
  int bad = 0, runs = 0;
  const int chunks[] = {1, 7, 4096};
  for (int a = 1; a <= max; ++a)
    for (int b = 1; b <= max; ++b)
      for (int chunk : chunks) {
        npattern = 2;
        pattern[0] = a;
        pattern[1] = b;
        long got = expand_mem(part, sizeof part, chunk);
        ++runs;
        if (got != want || memcmp(part, whole, (size_t)want) != 0) {
          if (++bad <= 10)
            fprintf(stderr, "codecdrv: caps %d,%d read size %d: %ld bytes, want %ld\n", a, b, chunk, got,
                    want);
        }
      }
  printf("%d runs, %d differ, %ld bytes each\n", runs, bad, want);
  return bad ? 1 : 0;
}

int write_cb(const void *buf, int n) { return (int)fwrite(buf, 1, (size_t)n, stdout); }

int usage() {
  fputs("usage: codecdrv -b N | -d [-p LIST] [-n N]\n", stderr);
  return 2;
}
}  // namespace

int main(int argc, char **argv) {
  m_binmode(stdin, 1);
  m_binmode(stdout, 1);
  int bits = 0, chunk = 1024;
  bool expand = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "-b") && i + 1 < argc) {
      bits = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "-d")) {
      expand = true;
    } else if (!strcmp(argv[i], "-s") && i + 1 < argc) {
      return split_mode(atoi(argv[++i]));
    } else if (!strcmp(argv[i], "-n") && i + 1 < argc) {
      chunk = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "-p") && i + 1 < argc) {
      for (char *p = argv[++i]; *p && npattern < 64;) {
        pattern[npattern++] = (int)strtol(p, &p, 10);
        if (*p == ',') ++p;
      }
    } else {
      return usage();
    }
  }
  if (expand) {
    if (chunk <= 0 || chunk > 1 << 20) return usage();
    char *buf = (char *)malloc((size_t)chunk);
    int r = expand_open(read_cb);
    if (r != 1) {
      const char *t = expand_error_text();
      fprintf(stderr, "codecdrv: %s\n", t ? m_strmsg(t) : "(no text)");
      return r == 0 ? 2 : 1;
    }
    for (;;) {
      int n = expand_read(buf, chunk);
      if (n < 0) {
        const char *t = expand_error_text();
        fflush(stdout);
        fprintf(stderr, "codecdrv: %s\n", t ? m_strmsg(t) : "(no text)");
        return 1;
      }
      if (n == 0) break;
      fwrite(buf, 1, (size_t)n, stdout);
    }
    expand_close(0);
    return fflush(stdout) ? 1 : 0;
  }
  if (!bits && argc > 1) return usage();
  if (compress_open(write_cb, bits ? bits : 16) < 0) {
    fprintf(stderr, "codecdrv: %s\n", m_strmsg(compress_error_text()));
    return 1;
  }
  static char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) compress_write(buf, (int)n);
  int ratio = compress_close(0);
  fprintf(stderr, "ratio %d\n", ratio);
  return fflush(stdout) ? 1 : 0;
}
