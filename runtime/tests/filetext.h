// Whole files as strings for the native tests (mingw's C++ runtime).
#ifndef ZEB_TEST_FILETEXT_H
#define ZEB_TEST_FILETEXT_H
#include <cstdio>
#include <cstdlib>
#include <string>

namespace check {
// The file's bytes, or "(none)" when it cannot be opened.
inline std::string read_file(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "(none)";
  std::string s;
  char b[4096];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
  fclose(f);
  return s;
}

// Writes the bytes; a fixture that cannot be made ends the test with 2.
inline void write_file(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    exit(2);
  }
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}
}  // namespace check
#endif
