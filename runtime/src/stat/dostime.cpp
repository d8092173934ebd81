// DOS date and time: 2-second grain, taken without any zone shift, so the
// seconds count the FILETIME's UTC.
#include <sys/stat.h>
#include <zeb/stat.h>
#include <zeb/win32.h>
#include "../time/time_int.h"

namespace {
// Days before each month in a year without a leap day; m_dos2time adds the leap day itself.
const unsigned short before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const long dosepoch = 315532800L;   // 1980-01-01 00:00:00
}  // namespace

// The epoch shift is 3652 days, 1970 to 1980, and (year + 3) / 4 counts the leap days of the
// earlier years. For 1980-03-01, year is 0, so 59 + 1 - 1 + 1 + 3652 gives day 3712.
extern "C" time_t m_dos2time(unsigned short date, unsigned short time) {
  unsigned year = date >> 9, month = (date >> 5) & 15, day = date & 31;
  unsigned days = year * 365 + (year + 3) / 4 + (month >= 1 && month <= 12 ? before[month - 1] : 0) +
                  day - 1 + ((year % 4 == 0 && month > 2) ? 1 : 0) + 3652;
  days &= 0xFFFF;
  // Unsigned: dates after 2038 wrap like any 32-bit time instead of overflowing.
  unsigned long t = ((unsigned long)(days * 24 + (time >> 11)) * 60 + ((time >> 5) & 63)) * 60 + 2 * (time & 31);
  return (time_t)t;
}

// Odd seconds round down to the 2-second grain. Times before 1980 give two zeros, which hold no
// valid month or day.
extern "C" void m_time2dos(time_t t, unsigned short *date, unsigned short *time) {
  if (t < dosepoch) {
    *date = 0;
    *time = 0;
    return;
  }
  struct tm tm;
  m_breakdown(t, &tm);
  unsigned year = (unsigned)(tm.tm_year - 80);
  if (year > 127) {
    *date = 0xFF9F;   // 2107-12-31
    *time = 0xBF7D;   // 23:59:58
    return;
  }
  *date = (unsigned short)((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = (unsigned short)((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

extern "C" void m_time2ft(time_t t, struct _FILETIME *ft) {
  unsigned short d, tm;
  m_time2dos(t, &d, &tm);
  // A date that the system refuses becomes an all-zero FILETIME.
  if (!DosDateTimeToFileTime(d, tm, ft)) ft->dwLowDateTime = ft->dwHighDateTime = 0;
}

extern "C" time_t m_ft2time(const struct _FILETIME *ft) {
  WORD d, tm;
  if (!FileTimeToDosDateTime(ft, &d, &tm)) {
    // Falls back to 1980-01-01 00:00:00, the first DOS date, so the result is dosepoch.
    d = (1 << 5) | 1;
    tm = 0;
  }
  return m_dos2time(d, tm);
}
