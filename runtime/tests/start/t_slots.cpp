// A program's own definitions of the link-time slots replace the library's:
// the alternate reader and writer behind a descriptor without a handle,
// isatty, the pre-main hook and the exit hook.
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/slots.h>
#include <zeb/win32.h>
#include "check.h"
#include "fd/fd_int.h"

static char written[64];
static int nwritten;
static bool premain_ran;

extern "C" int m_altwrite(int fd, const void *buf, unsigned n) {
  if (fd != 5 || nwritten + n > sizeof written) return -1;
  memcpy(written + nwritten, buf, n);
  nwritten += (int)n;
  return (int)n;
}

extern "C" int m_altread(int fd, void *buf, unsigned n) {
  static const char text[] = "typed\n";
  if (fd != 5 || n < sizeof text - 1) return -1;
  memcpy(buf, text, sizeof text - 1);
  return (int)sizeof text - 1;
}

extern "C" int isatty(int fd) { return fd == 5; }

static int premain() {
  premain_ran = true;
  return 1;
}
extern "C" {
int (*m_premain)(void) = premain;
}

// The exit hook sees the status: 7 is what main returns, and the hook turns
// it into success, so the test passes only when this hook ran.
extern "C" void m_exithook(int status) {
  if (status == 7) ExitProcess(0);
}

int main() {
  CHECK(premain_ran);
  CHECK_EQ_INT(m_fdset(5, INVALID_HANDLE_VALUE), 5);
  CHECK_EQ_INT(write(5, "abc", 3), 3);
  char buf[16] = {};
  CHECK_EQ_INT(read(5, buf, sizeof buf), 6);
  CHECK_EQ_STR(buf, "typed\n");
  CHECK(isatty(5));
  CHECK(!isatty(1));
  // A stream over the descriptor goes through the same routines.
  FILE *fp = fdopen(5, "w");
  CHECK(fp != nullptr);
  if (fp) {
    fputs("line\n", fp);
    fflush(fp);
  }
  CHECK_EQ_INT(nwritten, 9);
  CHECK(memcmp(written, "abcline\r\n", 9) == 0);
  if (check::failures) return CHECK_DONE();
  return 7;
}
