#ifndef _ZEB_MATH_H
#define _ZEB_MATH_H
/* Floating-point functions. A math error builds an exception record and
   offers it to the program's matherr; only when matherr returns 0 is the
   error reported on descriptor 2 and errno set. */
#ifdef __cplusplus
extern "C" {
#endif

/* The largest double: the value returned on overflow. */
#define HUGE     1.7976931348623157e308
#define HUGE_VAL 1.7976931348623157e308

/* exception.type */
#define DOMAIN    1
#define SING      2
#define OVERFLOW  3
#define UNDERFLOW 4
#define TLOSS     5
#define PLOSS     6

struct exception {
  int type;
  char *name;     /* "pow", "exp", "log", "sqrt", "sin", "cos", "atan2" */
  double arg1;
  double arg2;    /* arg1 again for one-argument functions */
  double retval;  /* what the function returns; matherr may change it */
};

/* Supplied by the program to handle math errors: non-zero when handled. The
   library's own handles nothing. */
int matherr(struct exception *e);

double pow(double x, double y);
double fmod(double x, double y);
double exp(double x);
double log(double x);
double sqrt(double x);
double sin(double x);
double cos(double x);
double atan(double x);
double atan2(double y, double x);
double ldexp(double x, int n);
double frexp(double x, int *exponent);
double modf(double x, double *ipart);
double floor(double x);

#ifdef __cplusplus
}
#endif
#endif
