// The benchmarks' clock: milliseconds from a monotonic counter, for the
// three builds a benchmark may have (the host, mingw's C runtime with
// ZEB_NATIVE, the suite's runtime).
#ifndef ZEB_BENCH_CLOCK_H
#define ZEB_BENCH_CLOCK_H
#if defined(ZEB_HOST)
#include <time.h>
static inline double bench_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
#else
#if defined(ZEB_NATIVE)
#include <windows.h>
typedef LARGE_INTEGER bench_qpc_t;
#else
#include <zeb/win32.h>
typedef LONGLONG bench_qpc_t;
#endif
static inline double bench_ms() {
  long long c, f;
  QueryPerformanceCounter((bench_qpc_t *)&c);
  QueryPerformanceFrequency((bench_qpc_t *)&f);
  return (double)c * 1e3 / (double)f;
}
#endif
#endif
