// Benchmark of the difference engine and of the whole comparison model on two
// files: the best of a number of runs of each, and the process's peak memory.
//
//   duo32_bench FILE1 FILE2 [RUNS]
//
// Prints "engine SECONDS", "model SECONDS", the model's status, hunk and line
// counts, and how far the process's peak working set rose above its size at
// the start: after the engine runs ("enginepeak BYTES") and at the end ("peak
// BYTES").
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>

#include <cstdio>
#include <cstdlib>

#include "filediff.h"
#include "qdelta32.h"

namespace {

size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.PeakWorkingSetSize;
}

double Now() {
  static LARGE_INTEGER freq;
  if (!freq.QuadPart) QueryPerformanceFrequency(&freq);
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: duo32_bench FILE1 FILE2 [RUNS]\n");
    return 2;
  }
  size_t base = PeakWorkingSet();
  int runs = argc > 3 ? atoi(argv[3]) : 5;
  if (runs < 1) runs = 1;
  char *out = FileDiff::MakeTempFile();
  if (!out) {
    fprintf(stderr, "duo32_bench: no temporary file\n");
    return 1;
  }
  const char *args[] = {"diff", "-N", "-H", "--", nullptr};
  double engine = 1e9;
  short result = 0;
  for (int i = 0; i < runs; ++i) {
    double t0 = Now();
    result = DiffFile(4, args, argv[1], argv[2], out);
    double t = Now() - t0;
    if (t < engine) engine = t;
  }
  DeleteFileA(out);
  unsigned long enginePeak = static_cast<unsigned long>(PeakWorkingSet() - base);
  if (result == 2) {
    char text[120];
    DiffError(text, sizeof text);
    fprintf(stderr, "duo32_bench: %s\n", text);
    return 1;
  }
  double model = 1e9;
  unsigned long hunks = 0, lines = 0;
  int status = 0;
  for (int i = 0; i < runs; ++i) {
    double t0 = Now();
    FileDiff *d = new FileDiff(argv[1], argv[2]);
    double t = Now() - t0;
    status = d->Status();
    hunks = d->Hunks().Count();
    lines = d->Lines().Count();
    delete d;
    if (t < model) model = t;
  }
  printf("engine %.4f\nmodel %.4f\nstatus %d\nhunks %lu\nlines %lu\nenginepeak %lu\npeak %lu\n",
         engine, model, status, hunks, lines, enginePeak,
         static_cast<unsigned long>(PeakWorkingSet() - base));
  return 0;
}
