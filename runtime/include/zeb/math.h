/* The math library's error path. */
#ifndef _ZEB_OWN_MATH_H
#define _ZEB_OWN_MATH_H

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the exception record, offers it to matherr and, unless matherr
   handles it, reports on descriptor 2 and sets errno; the value to return. */
double m_matherror(int type, const char *name, double *arg1, double *arg2, double retval);

#ifdef __cplusplus
}
#endif
#endif
