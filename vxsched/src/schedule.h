// The schedule of one scheduled item: a date rule and a time rule, the next
// date and the next run time they give, and the date and time helpers and
// text forms that the dialogs and the settings file use.
#pragma once

#include <cstdint>

#include "owl/time.h"

namespace vxsched {

using owl::TDate;
using owl::TTime;

// Date rule values (DayFreq).
enum { DayOnce = 1, DayDaily = 2, DayRecurs = 3 };
// Time rule values (TimeFreq); every value other than TimeOnce recurs.
enum { TimeOnce = 1, TimeRecurs = 3 };

struct Schedule {
  int32_t DayFreq;    // 1 once on Date, 2 daily, 3 recurring
  int32_t TimeFreq;   // 1 once a day at Once, anything else recurring
  int32_t Frequency;  // 0 every, 1-5 first to fifth, 6 last
  int32_t Days;       // 0-6 Monday-Sunday, 7 weekday, 8 weekend day, 9 any day
  int32_t Months;     // 0 every month, 1-12 January-December
  TDate Date;
  TTime Once;
  TTime IncBegin;
  TTime IncEnd;
  TTime Interval;     // hours and minutes give the length
  TTime ExBegin;      // 00:00: no excluded window
  TTime ExEnd;        // 00:00: no excluded window

  // A single run one minute before the current time: already over.
  Schedule();
  // The same, made as if the current time were now.
  explicit Schedule(TTime now);

  // The first date on or after d that the date rule names; a once-only rule
  // gives Date. A rule whose fields lie outside their ranges names no date
  // (the invalid date).
  TDate NextDate(TDate d) const;

  // The next run time seen from t, seconds 0. A once-a-day time rule counts
  // a run in t's own minute; a recurring one gives the first run after t's
  // minute, and after the day's last run the first run of the next date the
  // rule names. A result at or before t means no further run (a once-only
  // date that is over). The invalid time: no run at all.
  TTime NextEvent(TTime t) const;

  // Text of the date rule in a static buffer that the next call overwrites.
  const char* Describe() const;
  const char* Describe(TTime now) const;

  // Whether the date rule's fields hold values the rule knows.
  bool IsValidRule() const;
};

// Names of the rule's parts, indexed by the field's value; nullptr outside
// the table.
const char* FrequencyName(int frequency);
const char* DaysName(int days);
const char* MonthsName(int months);

// Hour and minute of a time value as seconds.
int32_t SecondsOfDay(TTime x);

// FormatTime of rule.NextEvent(t).
const char* NextEventText(const Schedule& rule, TTime t);

// 28-31, or 0 for a month outside 1-12; a year below 100 is 1900 plus it.
int DaysInMonth(int month, int year);
// Day of month of the n-th (1-5) weekday (1 Monday - 7 Sunday) of the month,
// or 0 when there is none.
int NthWeekday(int n, int weekday, int month, int year);
// Day of month of the last day matching kind (a Days value 0-9), or 0 for a
// kind or month outside the ranges.
int LastWeekday(int kind, int month, int year);

// Whether the time of day of c lies in the window from a to b (past
// midnight when a is later than b; the whole day when a and b fall on the
// same time of day as different values, empty when they are the same value).
bool InWindow(TTime a, TTime b, TTime c);

// "HH:MM" of a time value, in a static buffer.
const char* FormatTime(TTime x);
// The hours at the start of the text, the minutes after its first ":";
// today (or the given date) at that time, second 0.
TTime ParseTime(const char* text);
TTime ParseTime(const char* text, TDate today);
// "MM/DD/YYYY" of a date, in a static buffer ("00/00/0000" for the invalid
// date).
const char* FormatDate(TDate d);
// month/day/year; a year below 100 is 1900 plus it; an impossible date is
// the invalid date.
TDate ParseDate(const char* text);

}  // namespace vxsched
