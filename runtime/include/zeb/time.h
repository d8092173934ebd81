/* Time zones: the zone records and daylight-time rules that TZ gives. */
#ifndef _ZEB_OWN_TIME_H
#define _ZEB_OWN_TIME_H
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A daylight-time rule: kind 0 Jn (1-365, February 29 never counted), 1 n
   (0-365), 2 Mm.w.d; time in seconds after local midnight. */
typedef struct {
  int kind;
  int day;
  int week;      /* 1-5, 5 = the last */
  int month;     /* 0-11 */
  int weekday;   /* 0-6, 0 = Sunday */
  int time;
} m_tzrule;

/* A zone: name (up to 3 characters) and offset in seconds west of Greenwich. */
typedef struct {
  char name[4];
  long offset;
} m_tzone;

extern m_tzone m_tzstd, m_tzdst;
extern int m_tzhasdst;          /* the zone has daylight time */
extern m_tzrule m_tzrules[2];   /* start and end of daylight time */

int m_isdst(const struct tm *tm);
long m_tzruletime(const m_tzrule *r, int year);
const char *m_parsetzrule(const char *s, m_tzrule *r);

#ifdef __cplusplus
}
#endif
#endif
