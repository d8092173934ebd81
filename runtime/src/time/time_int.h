// Shared between the time and zone code.
#ifndef ZEB_TIME_INT_H
#define ZEB_TIME_INT_H
#include <time.h>
extern struct tm m_tmbuf;
int m_daysbefore(int month, int leap);
void m_breakdown(long long t, struct tm *tm);
// Days from 1970 to 1 January of year (years since 1900).
inline long m_yearstart(int year) { return (year - 69) / 4 + (long)(year - 70) * 365; }
#endif
