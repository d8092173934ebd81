// Private declarations of the float engine's digit generation.
#ifndef ZEB_FORMAT_FPCONV_H
#define ZEB_FORMAT_FPCONV_H
#include "format.h"

#define M_FPMAX 306  // most digits ever produced
#define M_FPSIG 15   // most significant digits taken from the value

enum { M_FPFINITE = 0, M_FPINF = 1, M_FPNAN = 2 };

extern "C" {
// The float digit buffer that m_ecvt and m_fcvt return.
extern char m_fpbuf[M_FPMAX + 1];
// M_FPFINITE, M_FPINF or M_FPNAN.
int m_fpclass(double v);
// Scales v (> 0, finite) into [1, 10); *exp receives the power of ten.
double m_fpnorm(double v, int *exp);
// Adds half a unit of the digit n places after the first (n from -1; past
// the digits taken from the value the last of those is rounded).
double m_fpround(double v, int n);
// The first n digits of v (in [1, 10)) into buf, NUL-terminated.
int m_fpdigits(double v, int n, char *buf);
// ndigit significant digits of |v|; *decpt is the place of the decimal
// point (digits before it), *neg whether v is negative.
char *m_ecvt(double v, int ndigit, int *decpt, int *neg);
// The digits of |v| through ndec decimals (none when it rounds to zero).
char *m_fcvt(double v, int ndec, int *decpt, int *neg);
// Writes an infinity or NaN as "Inf" or "NaN" with its sign, padded.
void m_fpspecial(FILE *fp, double v, int flags, int width);
}
#endif
