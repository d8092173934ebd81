// The returning error routine and m_warn: report texts, the program-name
// prefix, the system's error text, and errno afterwards.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zeb/msg.h>
#include "check.h"
#include "msg/capture.h"

static char sys8[300];
static int ret;

static void test_error() {
  char want[600];
  strcpy(sys8, strerror(8));
  CHECK(sys8[0] != 0);

  m_progname = (char *)"pakt";
  errno = 8;
  const char *got = capture::err([] { m_error("!memory allocation failure"); });
  snprintf(want, sizeof want, "pakt: memory allocation failure: %s\r\n", sys8);
  CHECK_EQ_STR(got, want);
  CHECK_EQ_INT(errno, 8);

  // The catalog form, with arguments.
  errno = 8;
  got = capture::err([] { m_error("3640##Badly formed number in \"%s\"", "12x"); });
  CHECK_EQ_STR(got, "pakt: Badly formed number in \"12x\"\r\n");
  got = capture::err([] { m_error("3581##!memory allocation failure"); });
  CHECK_EQ_STR(got, want);
  got = capture::err([] { m_error("5##!%s %d", "cannot open", 42); });
  snprintf(want, sizeof want, "pakt: cannot open 42: %s\r\n", sys8);
  CHECK_EQ_STR(got, want);

  // Negative codes come from the catalog messages; a code without a text
  // shows the number.
  errno = -4;
  CHECK_EQ_STR(capture::err([] { m_error("!x"); }), "pakt: x: result too large\r\n");
  CHECK_EQ_INT(errno, -4);
  errno = 0x7ffffff0;
  CHECK_EQ_STR(capture::err([] { m_error("!x"); }), "pakt: x: errno = 2147483632\r\n");

  // No prefix without a program name.
  m_progname = 0;
  errno = -8;
  CHECK_EQ_STR(capture::err([] { m_error("641##!unknown error"); }), "unknown error: interrupt\r\n");
  CHECK_EQ_STR(capture::err([] { m_error("plain %d%%", 5); }), "plain 5%\r\n");

  // The routine itself gives back the saved errno.
  errno = 183;
  capture::err([] {
    va_list ap{};
    ret = m_errmsg_noexit("4##no arguments", ap);
  });
  CHECK_EQ_STR(capture::text, "no arguments\r\n");
  CHECK_EQ_INT(ret, 183);
  CHECK_EQ_INT(errno, 183);
}

static void test_warn() {
  char want[600];
  m_progname = (char *)"qn";
  errno = 8;
  const char *got = capture::err([] { ret = m_warn("cannot read %s", "f.txt"); });
  snprintf(want, sizeof want, "qn: cannot read f.txt: %s\r\n", sys8);
  CHECK_EQ_STR(got, want);
  // The count is of characters formatted, each line end as one.
  CHECK_EQ_INT(ret, (long)strlen(want) - 1);
  CHECK_EQ_INT(errno, 8);
  // The format is not looked up in the catalog.
  errno = -6;
  got = capture::err([] { ret = m_warn("12##x"); });
  CHECK_EQ_STR(got, "qn: 12##x: no space left on device\r\n");
  errno = 0x7ffffff0;
  m_progname = 0;
  got = capture::err([] { ret = m_warn("w"); });
  CHECK_EQ_STR(got, "w: error 2147483632\r\n");
  CHECK_EQ_INT(ret, (long)strlen("w: error 2147483632\n"));
  CHECK_EQ_INT(errno, 0x7ffffff0);
}

int main() {
  test_error();
  test_warn();
  return CHECK_DONE();
}
