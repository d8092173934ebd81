// A stand-in qdelta32.dll for tests of its callers. What it does is set in
// the environment:
//   QDELTA_FAKE_RESULT  the result DiffFile answers (default 1)
//   QDELTA_FAKE_OUTPUT  a file copied byte for byte into the output file
//   QDELTA_FAKE_ERROR   the text DiffError answers
//   QDELTA_FAKE_ARGV    a file that receives argc, the argument vector, the
//                       two file names, whether the output file existed and
//                       whether the caller showed the wait cursor
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define QDELTA32_BUILD
#include "qdelta32.h"

namespace {

bool Env(const char *name, char *buf, DWORD size) {
  DWORD n = GetEnvironmentVariableA(name, buf, size);
  return n > 0 && n < size;
}

}  // namespace

extern "C" short DiffFile(int argc, const char *const *argv, const char *file1, const char *file2,
                          const char *outpath) {
  char value[1024];
  if (Env("QDELTA_FAKE_ARGV", value, sizeof value)) {
    if (FILE *f = fopen(value, "w")) {
      fprintf(f, "argc %d\n", argc);
      for (int i = 0; i <= argc; ++i) fprintf(f, "argv %s\n", argv[i] ? argv[i] : "(null)");
      fprintf(f, "file1 %s\nfile2 %s\n", file1, file2);
      fprintf(f, "output %s\n", GetFileAttributesA(outpath) != INVALID_FILE_ATTRIBUTES ? "exists" : "missing");
      fprintf(f, "cursor %s\n", GetCursor() == LoadCursor(nullptr, IDC_WAIT) ? "wait" : "other");
      fclose(f);
    }
  }
  if (Env("QDELTA_FAKE_OUTPUT", value, sizeof value)) {
    FILE *in = fopen(value, "rb");
    FILE *out = fopen(outpath, "wb");
    if (in && out) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, n, out);
    }
    if (in) fclose(in);
    if (out) fclose(out);
  }
  if (Env("QDELTA_FAKE_RESULT", value, sizeof value)) return static_cast<short>(atoi(value));
  return 1;
}

extern "C" int DiffError(char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  char value[1024];
  if (!Env("QDELTA_FAKE_ERROR", value, sizeof value)) value[0] = 0;
  size_t n = strlen(value);
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  memcpy(buffer, value, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
