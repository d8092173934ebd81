/*
 * Converts between time_t seconds, broken-down calendar fields and formatted text.
 */
#ifndef _ZEB_TIME_H
#define _ZEB_TIME_H
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct tm {
  int tm_sec, tm_min, tm_hour;
  int tm_mday;   /* 1-31 */
  int tm_mon;    /* 0-11 */
  /* The year 2024 is stored as 124. */
  int tm_year;   /* since 1900 */
  int tm_wday;   /* 0 = Sunday */
  int tm_yday;   /* 0-365 */
  int tm_isdst;
};

/* Milliseconds, unlike the hundredths that times counts in the same clock_t type. */
#define CLOCKS_PER_SEC 1000

time_t time(time_t *t);
struct tm *gmtime(const time_t *t);
struct tm *localtime(const time_t *t);
void tzset(void);
size_t strftime(char *s, size_t max, const char *format, const struct tm *tm)
    __attribute__((__format__(gnu_strftime, 3, 0)));

#ifdef __cplusplus
}
#endif
#endif
