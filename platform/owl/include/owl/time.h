// Date and time value types of the window-class layer.
//
// TDate is a day number (Julian day number); 0 is the invalid date.
// TTime is an unsigned 32-bit count of whole seconds since 1 January 1901
// 00:00 of the local clock; 0 is the invalid time. Both are plain values.
#pragma once

#include <compare>
#include <cstdint>

namespace owl {

class TTime;

// The local clock that TTime::Now and TDate::Today read. A program may set a
// source of its own (a test clock); a source that answers false, or none,
// leaves the reading to the system's local time.
struct ClockReading {
  int year, month, day, hour, minute, second;
};
using ClockSource = bool (*)(ClockReading &);
void SetClockSource(ClockSource source);
// The current local time, through the source when one is set.
ClockReading ReadClock();

class TDate {
 public:
  // The day number of 1 January 1901, the first day a TTime can hold.
  static constexpr uint32_t Epoch = 2415386;

  // Today by the local clock.
  TDate();
  explicit TDate(uint32_t julian) : jdn_(julian) {}
  // A year below 100 means 1900 plus it; a day that does not exist in that
  // month (or a month outside 1-12) gives the invalid date.
  TDate(int day, int month, int year);
  // The date part of a time value; the invalid time gives the invalid date.
  explicit TDate(const TTime &t);

  static TDate Today();

  bool IsValid() const { return jdn_ != 0; }
  uint32_t Julian() const { return jdn_; }

  // Calendar parts; all 0 for the invalid date.
  int Year() const;
  int Month() const;       // 1-12
  int DayOfMonth() const;  // 1-31
  // 1 Monday to 7 Sunday; 0 for the invalid date.
  int WeekDay() const;

  // The long form: month name, a blank, the day, ", ", the four-digit year
  // ("January 5, 1996"); an empty text for the invalid date.
  // Writes at most size - 1 characters and a NUL; returns buf.
  char *LongText(char *buf, int size) const;

  // Day arithmetic; a result outside the day numbers gives the invalid date.
  TDate operator+(int64_t days) const;
  TDate operator-(int64_t days) const { return *this + (-days); }
  TDate &operator++() {
    *this = *this + 1;
    return *this;
  }

  friend auto operator<=>(const TDate &, const TDate &) = default;

  // Leap year of the Gregorian calendar; a year below 100 means 1900 plus it.
  static bool IsLeapYear(int year);
  // 28-31, or 0 for a month outside 1-12.
  static int DaysInMonth(int month, int year);
  // English month name for 1-12, else an empty text.
  static const char *MonthName(int month);

 private:
  uint32_t jdn_ = 0;
};

class TTime {
 public:
  static constexpr uint32_t Invalid = 0;

  // The current local time.
  TTime();
  explicit TTime(uint32_t seconds) : secs_(seconds) {}
  // A date at a time of day; hours and minutes beyond their ranges carry
  // into the following days. The invalid date, or a result outside the
  // range of the count, gives the invalid time.
  TTime(const TDate &date, int hour = 0, int minute = 0, int second = 0);

  static TTime Now();
  // A signed 64-bit count of seconds since the epoch; values the 32-bit count
  // cannot hold give the invalid time.
  static TTime FromSeconds(int64_t seconds);

  bool IsValid() const { return secs_ != 0; }
  uint32_t Seconds() const { return secs_; }

  int Hour() const { return static_cast<int>(secs_ % 86400 / 3600); }
  int Minute() const { return static_cast<int>(secs_ % 3600 / 60); }
  int Second() const { return static_cast<int>(secs_ % 60); }

  // Seconds added in 64 bits; a result out of range gives the invalid time.
  TTime operator+(int64_t seconds) const { return FromSeconds(int64_t(secs_) + seconds); }
  TTime operator-(int64_t seconds) const { return FromSeconds(int64_t(secs_) - seconds); }
  TTime &operator+=(int64_t seconds) {
    *this = *this + seconds;
    return *this;
  }
  TTime &operator-=(int64_t seconds) {
    *this = *this - seconds;
    return *this;
  }

  friend auto operator<=>(const TTime &, const TTime &) = default;

 private:
  uint32_t secs_ = 0;
};

}  // namespace owl
