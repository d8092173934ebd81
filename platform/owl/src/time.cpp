// Date and time value types: conversions between day numbers and the
// Gregorian calendar, and the local clock.
#include "owl/time.h"

#include <cstdio>
#include <windows.h>

namespace owl {

namespace {

// Converts between calendar dates, day numbers and seconds counted from Epoch. TDate stores a
// single day number and TTime a single count of seconds, both in 32 bits, with zero meaning no
// value; year, month and day are worked out anew on each call. The present time comes from
// ReadClock, which prefers an installed source to the system's local time.
constexpr int64_t SecondsPerDay = 86400;
constexpr int MinYear = 1;
constexpr int MaxYear = 9999;

const char *const MonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

// 95 becomes 1995, while 2024 stays.
int FullYear(int year) { return year < 100 ? 1900 + year : year; }

// a is -1 for January and February and 0 otherwise, as the division rounds towards zero. The year
// thus starts in March and a leap day falls at its end. 1 January 2000 gives 2483334 + 336 - 51 +
// 1 - 32075 = 2451545.
int64_t JulianFromCivil(int64_t y, int64_t m, int64_t d) {
  const int64_t a = (m - 14) / 12;
  return (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
         (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
}

struct Civil {
  int year, month, day;
};

// Undoes JulianFromCivil: n is the century, from the 146097 days in 400 years, i the year within
// it and j the month counted from March. 2451545 gives n = 68, i = 99, j = 11 and so 1 January
// 2000.
Civil CivilFromJulian(int64_t jdn) {
  int64_t l = jdn + 68569;
  const int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t j = 80 * l / 2447;
  const int day = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  return Civil{static_cast<int>(100 * (n - 49) + i + l), static_cast<int>(j + 2 - 12 * l), day};
}

}  // namespace

bool TDate::IsLeapYear(int year) {
  year = FullYear(year);
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int TDate::DaysInMonth(int month, int year) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With 0 days for a bad month, the TDate constructor rejects any day in it.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return days[month - 1];
}

const char *TDate::MonthName(int month) {
  return month >= 1 && month <= 12 ? MonthNames[month - 1] : "";
}

TDate::TDate() : jdn_(Today().jdn_) {}

TDate::TDate(int day, int month, int year) {
  year = FullYear(year);
  if (year < MinYear || year > MaxYear) return;
  if (day < 1 || day > DaysInMonth(month, year)) return;
  jdn_ = static_cast<uint32_t>(JulianFromCivil(year, month, day));
}

TDate::TDate(const TTime &t) {
  if (t.IsValid()) jdn_ = Epoch + t.Seconds() / uint32_t(SecondsPerDay);
}

namespace {
ClockSource g_clock = nullptr;
}  // namespace

void SetClockSource(ClockSource source) { g_clock = source; }

ClockReading ReadClock() {
  ClockReading r;
  // A source that returns false leaves the reading to the system clock.
  if (g_clock && g_clock(r)) return r;
  SYSTEMTIME st;
  GetLocalTime(&st);
  return ClockReading{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

TDate TDate::Today() {
  const ClockReading r = ReadClock();
  return TDate(r.day, r.month, r.year);
}

int TDate::Year() const { return jdn_ ? CivilFromJulian(jdn_).year : 0; }

int TDate::Month() const { return jdn_ ? CivilFromJulian(jdn_).month : 0; }

int TDate::DayOfMonth() const { return jdn_ ? CivilFromJulian(jdn_).day : 0; }

// Monday is 1 and Sunday 7: 2451545 % 7 is 5, so 1 January 2000 gives 6, a Saturday.
int TDate::WeekDay() const {
  // Day number 0 fell on a Monday.
  return jdn_ ? static_cast<int>(jdn_ % 7) + 1 : 0;
}

char *TDate::LongText(char *buf, int size) const {
  if (!buf || size <= 0) return buf;
  buf[0] = '\0';
  if (!jdn_) return buf;
  const Civil c = CivilFromJulian(jdn_);
  std::snprintf(buf, static_cast<size_t>(size), "%s %d, %04d", MonthName(c.month), c.day, c.year);
  return buf;
}

TDate TDate::operator+(int64_t days) const {
  if (!jdn_) return TDate(0u);
  // Added in 64 bits, so a sum outside the 32 bit range is seen and gives an invalid date instead
  // of wrapping.
  const int64_t r = int64_t(jdn_) + days;
  if (r <= 0 || r > int64_t(UINT32_MAX)) return TDate(0u);
  return TDate(static_cast<uint32_t>(r));
}

TTime::TTime() : secs_(Now().secs_) {}

TTime::TTime(const TDate &date, int hour, int minute, int second) {
  if (!date.IsValid()) return;
  // The parts are not checked one by one: hour 25 runs over into the next day.
  const int64_t s = (int64_t(date.Julian()) - TDate::Epoch) * SecondsPerDay + int64_t(hour) * 3600 +
                    int64_t(minute) * 60 + second;
  secs_ = FromSeconds(s).secs_;
}

TTime TTime::FromSeconds(int64_t seconds) {
  if (seconds <= 0 || seconds > int64_t(UINT32_MAX)) return TTime(0u);
  return TTime(static_cast<uint32_t>(seconds));
}

TTime TTime::Now() {
  // One reading serves both date and time, so midnight can't fall between them.
  const ClockReading r = ReadClock();
  return TTime(TDate(r.day, r.month, r.year), r.hour, r.minute, r.second);
}

}  // namespace owl
