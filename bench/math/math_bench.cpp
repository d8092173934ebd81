// Math throughput over sample ranges. Built twice: against the suite's
// runtime (run under Wine) and, with ZEB_HOST, against the host's libm.
//   math_bench OUTFILE  ->  one line per case: name milliseconds (the best
//   of five passes); OUTFILE
//   gets each case's arguments and results as raw doubles for run.sh to
//   compare.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stdint.h>
#include "../clock.h"

namespace {
enum { N = 100000 };
uint64_t state;
uint64_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
// uniform in [lo, hi): the same bits on both builds (exact conversions, one
// multiply and one add)
double uniform(double lo, double hi) {
  return lo + (hi - lo) * ((double)(next() >> 11) * (1.0 / 9007199254740992.0));
}
// a positive double with a random exponent in [e0, e1) and random significand
double spread(int e0, int e1) {
  uint64_t e = (uint64_t)(e0 + (int)(next() % (uint64_t)(e1 - e0)) + 1023);
  uint64_t u = (e << 52) | (next() & 0x000fffffffffffffull);
  double d;
  memcpy(&d, &u, sizeof d);
  return d;
}

double a[N], b[N], r[N];
char strs[N][32];

struct Case {
  const char *name;
  int kind;  // 1 one argument, 2 two arguments, 3 strtod
  double (*f1)(double);
  double (*f2)(double, double);
  double lo, hi, lo2, hi2;
  bool spreadArgs;
};

double dpow(double x, double y) { return pow(x, y); }
double dfmod(double x, double y) { return fmod(x, y); }
double datan2(double y, double x) { return atan2(y, x); }
double dexp(double x) { return exp(x); }
double dlog(double x) { return log(x); }
double dsqrt(double x) { return sqrt(x); }
double dsin(double x) { return sin(x); }
double dcos(double x) { return cos(x); }
double datan(double x) { return atan(x); }
double dfloor(double x) { return floor(x); }
}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: math_bench OUTFILE\n");
    return 2;
  }
  FILE *out = fopen(argv[1], "wb");
  if (!out) return 1;
  static const Case cases[] = {
    {"exp[-20,20]", 1, dexp, 0, -20, 20, 0, 0, false},
    {"exp[-500,500]", 1, dexp, 0, -500, 500, 0, 0, false},
    {"log[2^-1000,2^1000]", 1, dlog, 0, -1000, 1000, 0, 0, true},
    {"log[0.5,2]", 1, dlog, 0, 0.5, 2, 0, 0, false},
    {"sqrt[2^-1000,2^1000]", 1, dsqrt, 0, -1000, 1000, 0, 0, true},
    {"sin[-10,10]", 1, dsin, 0, -10, 10, 0, 0, false},
    {"sin[-1e6,1e6]", 1, dsin, 0, -1e6, 1e6, 0, 0, false},
    {"cos[-10,10]", 1, dcos, 0, -10, 10, 0, 0, false},
    {"atan[-10,10]", 1, datan, 0, -10, 10, 0, 0, false},
    {"floor[-1e6,1e6]", 1, dfloor, 0, -1e6, 1e6, 0, 0, false},
    {"atan2[-10,10]^2", 2, 0, datan2, -10, 10, -10, 10, false},
    {"pow[0,10]x[-10,10]", 2, 0, dpow, 0, 10, -10, 10, false},
    {"fmod[-1e6,1e6]x[-100,100]", 2, 0, dfmod, -1e6, 1e6, -100, 100, false},
    {"strtod", 3, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    state = 88172645463325252ull;
    for (int i = 0; i < N; i++) {
      if (c.kind == 3) {
        // up to 17 digits, a point somewhere, an exponent within +-300
        char *s = strs[i];
        int nd = 1 + (int)(next() % 17), pt = (int)(next() % (uint64_t)(nd + 1));
        int k = 0;
        for (int d = 0; d < nd; d++) {
          if (d == pt) s[k++] = '.';
          s[k++] = (char)('0' + (d == 0 ? 1 + next() % 9 : next() % 10));
        }
        int e = (int)(next() % 601) - 300;
        k += sprintf(s + k, "e%d", e);
        s[k] = 0;
        a[i] = b[i] = 0;
      } else if (c.spreadArgs) {
        a[i] = spread((int)c.lo, (int)c.hi);
        b[i] = 0;
      } else {
        a[i] = uniform(c.lo, c.hi);
        b[i] = c.kind == 2 ? uniform(c.lo2, c.hi2) : 0;
      }
    }
    double best = 1e30;
    for (int round = 0; round < 5; round++) {
      double t0 = bench_ms();
      if (c.kind == 1)
        for (int i = 0; i < N; i++) r[i] = c.f1(a[i]);
      else if (c.kind == 2)
        for (int i = 0; i < N; i++) r[i] = c.f2(a[i], b[i]);
      else
        for (int i = 0; i < N; i++) r[i] = strtod(strs[i], 0);
      double t = bench_ms() - t0;
      if (t < best) best = t;
    }
    printf("%s %.2f\n", c.name, best);
    fwrite(a, sizeof a[0], N, out);
    fwrite(b, sizeof b[0], N, out);
    fwrite(r, sizeof r[0], N, out);
  }
  fclose(out);
  return 0;
}
