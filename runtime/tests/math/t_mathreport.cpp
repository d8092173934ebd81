// Math errors with the library's own matherr: each is reported on
// descriptor 2 and sets errno; the function still returns its value.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <unistd.h>
#include <zeb/math.h>
#include "check.h"

namespace {
double v(double x) {
  volatile double t = x;
  return t;
}
}  // namespace

int main() {
  int fd = open("mathreport.tmp", O_RDWR | O_CREAT | O_TRUNC, 0666);
  CHECK(fd >= 0);
  int saved = dup(2);
  CHECK(dup2(fd, 2) == 2);

  errno = 0;
  double r = log(v(-1));
  int e1 = errno;
  errno = 0;
  double r2 = exp(v(501));
  int e2 = errno;
  errno = 0;
  double r3 = log(v(0));
  int e3 = errno;
  errno = 0;
  double r4 = sin(v(1e9));
  // the compiler takes sin for a function that leaves errno alone
  int e4 = *(volatile int *)&errno;
  double a = 1, b = 2;
  errno = 0;
  double r5 = m_matherror(9, "pow", &a, &b, 7);
  int e5 = errno;
  errno = 0;
  double r6 = m_matherror(PLOSS, "cos", &a, &a, 8);
  int e6 = errno;

  dup2(saved, 2);
  close(saved);
  static char buf[600];
  lseek(fd, 0, 0);
  int n = (int)read(fd, buf, sizeof buf - 1);
  close(fd);
  unlink("mathreport.tmp");
  buf[n > 0 ? n : 0] = 0;

  CHECK_EQ_STR(buf,
               "DOMAIN error in math function log\r\n"
               "OVERFLOW error in math function exp\r\n"
               "SING error in math function log\r\n"
               "TLOSS error in math function sin\r\n"
               "FATAL error in math function pow\r\n"
               "PLOSS error in math function cos\r\n");
  CHECK(r == -HUGE);
  CHECK_EQ_INT(e1, EDOM);
  CHECK(r2 == HUGE);
  CHECK_EQ_INT(e2, ERANGE);
  CHECK(r3 == -HUGE);
  CHECK_EQ_INT(e3, EDOM);
  CHECK(r4 == 0);
  CHECK_EQ_INT(e4, ERANGE);
  CHECK(r5 == 7);
  CHECK_EQ_INT(e5, ERANGE);
  CHECK(r6 == 8);
  CHECK_EQ_INT(e6, ERANGE);
  return CHECK_DONE();
}
