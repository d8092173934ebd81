// m_matherror: the common error path of the math functions.
#include <errno.h>
#include <math.h>
#include <string.h>
#include <unistd.h>
#include <zeb/math.h>

// Offers a failed math call to matherr, which may change the returned value through e.retval. If
// matherr returns 0, a message goes to descriptor 2 and errno is set. The math functions return
// the result as their own.
extern "C" double m_matherror(int type, const char *name, double *arg1, double *arg2,
                              double retval) {
  struct exception e;
  e.type = type;
  e.name = (char *)name;
  e.arg1 = arg1 ? *arg1 : 0;
  e.arg2 = arg2 ? *arg2 : e.arg1;
  e.retval = retval;
  if (!matherr(&e)) {
    static const char *const kinds[] = {"FATAL", "DOMAIN", "SING", "OVERFLOW",
                                        "UNDERFLOW", "TLOSS", "PLOSS"};
    // The type indexes kinds directly, so the order there must follow the constants; an unknown
    // type is reported as FATAL.
    int t = type >= 0 && type <= 6 ? type : 0;
    static const char mid[] = " error in math function ";
    write(2, kinds[t], strlen(kinds[t]));
    write(2, mid, sizeof mid - 1);
    if (name) write(2, name, strlen(name));
    write(2, "\r\n", 2);
    errno = t == DOMAIN || t == SING ? EDOM : ERANGE;
  }
  return e.retval;
}
