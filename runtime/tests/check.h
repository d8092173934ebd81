// Minimal checks for the tests: the runtime's own, and the native tests of
// the window programs' libraries. Failures go to descriptor 2 through write()
// alone, so they work before streams exist.
#ifndef ZEB_TEST_CHECK_H
#define ZEB_TEST_CHECK_H
#include <string.h>
#include <unistd.h>

namespace check {
inline int failures = 0;
inline void out(const char *s) { write(2, s, strlen(s)); }
inline void num(long v) {
  char b[24];
  int i = 23;
  b[i] = 0;
  unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
  do { b[--i] = char('0' + u % 10); u /= 10; } while (u);
  if (v < 0) b[--i] = '-';
  out(b + i);
}
inline void fail(const char *file, int line, const char *what) {
  ++failures;
  out("FAIL ");
  out(file);
  out(":");
  num(line);
  out(": ");
  out(what);
  out("\n");
}
inline void fail_int(const char *file, int line, const char *what, long a, long b) {
  fail(file, line, what);
  out("    got ");
  num(a);
  out(", want ");
  num(b);
  out("\n");
}
inline void fail_str(const char *file, int line, const char *what, const char *a, const char *b) {
  fail(file, line, what);
  out("    got \"");
  out(a ? a : "(null)");
  out("\", want \"");
  out(b ? b : "(null)");
  out("\"\n");
}
}  // namespace check

#define CHECK(c) do { if (!(c)) check::fail(__FILE__, __LINE__, #c); } while (0)
#define CHECK_EQ_INT(a, b) do { long _a = (long)(a), _b = (long)(b); \
  if (_a != _b) check::fail_int(__FILE__, __LINE__, #a " == " #b, _a, _b); } while (0)
#define CHECK_EQ_STR(a, b) do { const char *_a = (a), *_b = (b); \
  if (!_a || !_b || strcmp(_a, _b) != 0) check::fail_str(__FILE__, __LINE__, #a " == " #b, _a, _b); } while (0)
#define CHECK_DONE() (check::failures ? (check::out("FAILED\n"), 1) : 0)
#endif
