/* Checked number readers: the result pointer, or NULL after a report
   through m_error (a badly formed number without end, or out of range). */
#ifndef _ZEB_OWN_GETNUM_H
#define _ZEB_OWN_GETNUM_H

#ifdef __cplusplus
extern "C" {
#endif

void *m_getnum(void *result, const char *str, char **end, int base,
               long (*conv)(const char *, char **, int), long min, long max,
               const char *rangemsg);
long *m_getlong(long *result, const char *str, char **end, int base);
unsigned long *m_getulong(unsigned long *result, const char *str, char **end, int base);

#ifdef __cplusplus
}
#endif
#endif
