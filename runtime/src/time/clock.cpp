// Calendar time: time() from the system clock, gmtime() into the shared
// broken-down record, and the day arithmetic the zone code shares.
#include <time.h>
#include <zeb/win32.h>
#include "time_int.h"

namespace {
constexpr int before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
}

struct tm m_tmbuf;

int m_daysbefore(int month, int leap) {
  return before_month[month] + (leap && month > 1 ? 1 : 0);
}

extern "C" time_t time(time_t *t) {
  SYSTEMTIME st;
  GetSystemTime(&st);
  long year = st.wYear;
  long days = (year - 1980) * 365 + (year - 1980 + 3) / 4 + before_month[st.wMonth - 1] +
              st.wDay - 1 + ((year % 4 == 0 && st.wMonth > 2) ? 1 : 0) + 3652;
  time_t now = (time_t)(days * 86400L + st.wHour * 3600L + st.wMinute * 60L + st.wSecond);
  if (t) *t = now;
  return now;
}

// Breaks t (seconds since 1970, possibly negative) down without a zone.
void m_breakdown(long long t, struct tm *tm) {
  long long days = t / 86400, secs = t % 86400;
  if (secs < 0) { secs += 86400; --days; }
  tm->tm_hour = (int)(secs / 3600);
  tm->tm_min = (int)(secs / 60 % 60);
  tm->tm_sec = (int)(secs % 60);
  tm->tm_wday = (int)(((days + 4) % 7 + 7) % 7);
  // Four-year cycles of 1461 days from 1968, a leap year first.
  long long d = days + 731;
  long long cycles = d / 1461;
  d %= 1461;
  if (d < 0) { d += 1461; --cycles; }
  int year = 1968 + (int)cycles * 4;
  if (d >= 366) {
    d -= 366;
    ++year;
    year += (int)(d / 365);
    d %= 365;
  }
  int leap = year % 4 == 0;
  tm->tm_year = year - 1900;
  tm->tm_yday = (int)d;
  int m = 11;
  while (m > 0 && m_daysbefore(m, leap) > d) --m;
  tm->tm_mon = m;
  tm->tm_mday = (int)d - m_daysbefore(m, leap) + 1;
  tm->tm_isdst = 0;
}

extern "C" struct tm *gmtime(const time_t *t) {
  m_breakdown(*t, &m_tmbuf);
  return &m_tmbuf;
}
