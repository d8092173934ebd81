// The checked number readers with the error routine that returns: results,
// the end pointer, and the reports for badly formed and out-of-range numbers.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/getnum.h>
#include "check.h"

// Standard error of the calls since begin(), as one string.
static int saved_fd = -1;
static void begin() {
  int fd = open("err.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  saved_fd = dup(2);
  dup2(fd, 2);
  close(fd);
}
static const char *end_capture() {
  static char got[512];
  fflush(stderr);
  dup2(saved_fd, 2);
  close(saved_fd);
  int fd = open("err.tmp", O_RDONLY);
  int n = read(fd, got, sizeof got - 1);
  close(fd);
  got[n < 0 ? 0 : n] = 0;
  return got;
}

// Runs call with standard error captured: it fails with errno err and reports
// msg.
#define CHECK_REPORT(call, err, msg) do { \
  begin(); \
  bool _failed = (call) == 0; \
  int _e = errno; \
  const char *_msg = end_capture(); \
  CHECK(_failed); \
  CHECK_EQ_INT(_e, err); \
  CHECK_EQ_STR(_msg, msg); \
} while (0)

static void test_getlong() {
  long v = 0;
  CHECK(m_getlong(&v, "123", 0, 10) == &v);
  CHECK_EQ_INT(v, 123);
  CHECK_EQ_INT(errno, 0);
  CHECK(m_getlong(&v, "-0x10", 0, 0) == &v);
  CHECK_EQ_INT(v, -16);
  CHECK(m_getlong(&v, "-2147483648", 0, 10) == &v);
  CHECK_EQ_INT(v, LONG_MIN);

  // With an end pointer trailing text is the caller's business.
  char *end = 0;
  CHECK(m_getlong(&v, "12abc", &end, 10) == &v);
  CHECK_EQ_INT(v, 12);
  CHECK_EQ_STR(end, "abc");

  CHECK_REPORT(m_getlong(&v, "12abc", 0, 10), 1, "Badly formed number in \"12abc\"\r\n");
  CHECK_REPORT(m_getlong(&v, "2147483648", 0, 10), ERANGE,
               "Number \"2147483648\" not in range -2147483648..2147483647\r\n");

  // An out-of-range number with an end pointer is still reported.
  CHECK_REPORT(m_getlong(&v, "-99999999999,", &end, 10), ERANGE,
               "Number \"-99999999999,\" not in range -2147483648..2147483647\r\n");
  CHECK_EQ_STR(end, ",");
}

static void test_getulong() {
  unsigned long u = 0;
  CHECK(m_getulong(&u, "4294967295", 0, 10) == &u);
  CHECK(u == 0xFFFFFFFFUL);
  CHECK(m_getulong(&u, "0x10", 0, 0) == &u);
  CHECK_EQ_INT(u, 16);

  CHECK_REPORT(m_getulong(&u, "-1", 0, 10), ERANGE, "Number \"-1\" not in range 0..4294967295\r\n");
  CHECK_REPORT(m_getulong(&u, "4294967296", 0, 10), ERANGE,
               "Number \"4294967296\" not in range 0..4294967295\r\n");
  CHECK_REPORT(m_getulong(&u, "7 ", 0, 10), 1, "Badly formed number in \"7 \"\r\n");
}

// A base the conversions refuse reads no number: the end stays at the start,
// and without an end pointer the text is badly formed.
static void test_bad_base() {
  long v = 5;
  unsigned long u = 5;
  char *end = 0;
  static const int bases[] = {-1, 37, 99};
  for (int base : bases) {
    const char *s = "12";
    CHECK(m_getlong(&v, s, &end, base) == &v);
    CHECK(end == s);
    CHECK(m_getulong(&u, s, &end, base) == &u);
    CHECK(end == s);
    begin();
    long *r = m_getlong(&v, s, 0, base);
    unsigned long *ur = m_getulong(&u, s, 0, base);
    int e = errno;
    const char *msg = end_capture();
    CHECK(r == 0 && ur == 0);
    CHECK_EQ_INT(e, 1);
    CHECK_EQ_STR(msg, "Badly formed number in \"12\"\r\nBadly formed number in \"12\"\r\n");
  }
}

int main() {
  test_getlong();
  test_getulong();
  test_bad_base();
  unlink("err.tmp");
  return CHECK_DONE();
}
