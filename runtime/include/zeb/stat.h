/* File status helpers: mode text and time conversions. */
#ifndef _ZEB_OWN_STAT_H
#define _ZEB_OWN_STAT_H
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ten-character mode text such as "drwhrwxrwx". */
char *m_modestr(int mode);

/* DOS date and time (2-second grain, no zone shift) and FILETIMEs. */
struct _FILETIME;
time_t m_dos2time(unsigned short date, unsigned short time);
void m_time2dos(time_t t, unsigned short *date, unsigned short *time);
void m_time2ft(time_t t, struct _FILETIME *ft);
time_t m_ft2time(const struct _FILETIME *ft);

#ifdef __cplusplus
}
#endif
#endif
