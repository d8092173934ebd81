// Checks of the schedule rules.
//   schedule_test table                 the table of rule cases
//   schedule_test crosscheck N SEED     N random rules and start times, each
//                                       next run compared with the rule's
//                                       dates walked day by day and its
//                                       steps minute by minute, and a walk
//   schedule_test walk N SEED           N random daily windows walked minute
//                                       by minute against their runs
#include "schedule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "check.h"

using namespace vxsched;

static std::string Show(TTime t) {
  if (!t.IsValid()) return "invalid";
  char buf[64];
  TDate d(t);
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.Year(), d.Month(),
                d.DayOfMonth(), t.Hour(), t.Minute(), t.Second());
  return buf;
}

static std::string Show(TDate d) {
  if (!d.IsValid()) return "invalid";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year(), d.Month(), d.DayOfMonth());
  return buf;
}

static TTime At(TDate d, int h, int m, int s = 0) { return TTime(d, h, m, s); }

// Sets a recurring time rule from its texts, read on day d.
static void SetRecurring(Schedule& s, TDate d, const char* begin, const char* end,
                         const char* interval, const char* exBegin, const char* exEnd) {
  s.TimeFreq = TimeRecurs;
  s.IncBegin = ParseTime(begin, d);
  s.IncEnd = ParseTime(end, d);
  s.Interval = ParseTime(interval, d);
  s.ExBegin = ParseTime(exBegin, d);
  s.ExEnd = ParseTime(exEnd, d);
}

// ---------------------------------------------------------------- table

struct EventCase {
  const char* what;
  const char* begin;    // IncBegin, or Once for a once-a-day rule
  const char* end;      // IncEnd; nullptr: once a day
  const char* interval;
  const char* exBegin;
  const char* exEnd;
  int h, m, s;          // t on the base day
  int dayOffset;        // expected result: base day + this many days; -1: no run at all
  int eh, em;
};

static void TimeRuleTable() {
  const TDate base(15, 5, 1996);  // a Wednesday
  CHECK(base.WeekDay() == 3);
  static const EventCase cases[] = {
    {"once, same minute counts", "09:00", nullptr, nullptr, nullptr, nullptr, 9, 0, 30, 0, 9, 0},
    {"once, minute after", "09:00", nullptr, nullptr, nullptr, nullptr, 9, 1, 0, 1, 9, 0},
    {"once, earlier", "09:00", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 9, 0},
    {"hourly, before begin", "08:00", "17:00", "01:00", "00:00", "00:00", 7, 10, 0, 0, 8, 0},
    {"hourly, at begin", "08:00", "17:00", "01:00", "00:00", "00:00", 8, 0, 0, 0, 9, 0},
    {"hourly, at begin with seconds", "08:00", "17:00", "01:00", "00:00", "00:00", 8, 0, 59, 0, 9, 0},
    {"hourly, minute before end", "08:00", "17:00", "01:00", "00:00", "00:00", 16, 59, 0, 0, 17, 0},
    // From IncEnd on nothing is left today: the next date's first run (the
    // check cycle asks from the minute before a run).
    {"hourly, at end", "08:00", "17:00", "01:00", "00:00", "00:00", 17, 0, 0, 1, 8, 0},
    {"to 23:59, at the end", "00:00", "23:59", "01:00", "00:00", "00:00", 23, 59, 0, 1, 0, 0},
    {"to 23:59, last step", "00:00", "23:59", "01:00", "00:00", "00:00", 23, 0, 0, 0, 23, 59},
    {"hourly, after end", "08:00", "17:00", "01:00", "00:00", "00:00", 17, 1, 0, 1, 8, 0},
    {"excluded, before window", "08:00", "17:00", "01:00", "12:00", "13:00", 10, 30, 0, 0, 11, 0},
    {"excluded, step in window", "08:00", "17:00", "01:00", "12:00", "13:00", 11, 30, 0, 0, 13, 1},
    {"excluded, at last step before", "08:00", "17:00", "01:00", "12:00", "13:00", 11, 0, 0, 0, 13, 1},
    {"excluded, inside window", "08:00", "17:00", "01:00", "12:00", "13:00", 12, 30, 0, 0, 13, 1},
    {"excluded, end of window", "08:00", "17:00", "01:00", "12:00", "13:00", 13, 0, 0, 0, 13, 1},
    {"excluded, after window", "08:00", "17:00", "01:00", "12:00", "13:00", 13, 1, 0, 0, 14, 0},
    {"excluded, no step in it", "08:00", "17:00", "01:00", "12:10", "12:50", 11, 30, 0, 0, 12, 0},
    {"excluded, no step in it 2", "08:00", "17:00", "01:00", "12:10", "12:50", 12, 0, 0, 0, 13, 0},
    // The step past IncEnd moves to the end of the exclusion, IncEnd when
    // there is none: one more run at IncEnd.
    {"interval not dividing", "08:00", "17:00", "00:07", "00:00", "00:00", 16, 58, 0, 0, 16, 59},
    {"interval not dividing, last step", "08:00", "17:00", "00:07", "00:00", "00:00", 16, 59, 0, 0, 17, 0},
    {"interval not dividing, at end", "08:00", "17:00", "00:07", "00:00", "00:00", 17, 0, 0, 1, 8, 0},
    {"interval beyond midnight", "00:00", "23:00", "13:00", "00:00", "00:00", 14, 0, 0, 0, 23, 0},
    // With an exclusion the last run is the last step before IncEnd.
    {"nothing left today", "08:00", "17:00", "00:07", "12:00", "13:00", 16, 59, 0, 1, 8, 0},
    {"zero interval", "08:00", "17:00", "00:00", "00:00", "00:00", 7, 0, 0, 0, 8, 0},
    {"zero interval, after begin", "08:00", "17:00", "00:00", "00:00", "00:00", 8, 0, 0, 0, 17, 0},
    {"zero interval, excluded", "08:00", "17:00", "00:00", "12:00", "13:00", 9, 0, 0, 0, 13, 1},
    {"zero interval, after all", "08:00", "17:00", "00:00", "12:00", "13:00", 13, 1, 0, 1, 8, 0},
    // The same value for both ends: the single run at IncBegin.
    {"equal ends, before", "08:00", "08:00", "01:00", "00:00", "00:00", 7, 10, 0, 0, 8, 0},
    {"equal ends, after", "08:00", "08:00", "01:00", "00:00", "00:00", 9, 0, 0, 1, 8, 0},
    {"equal ends, zero interval", "08:00", "08:00", "00:00", "00:00", "00:00", 7, 0, 0, 0, 8, 0},
    // With an exclusion the window test makes it the whole day round but
    // the exclusion; the first step after t also when t precedes IncBegin.
    {"equal ends, excluded", "08:00", "08:00", "01:00", "12:00", "13:00", 5, 30, 0, 0, 6, 0},
    {"equal ends, excluded, before window", "08:00", "08:00", "01:00", "12:00", "13:00", 11, 30, 0, 0, 13, 1},
    {"equal ends, excluded, late", "08:00", "08:00", "01:00", "12:00", "13:00", 22, 30, 0, 0, 23, 0},
    {"equal ends, excluded before begin", "08:00", "08:00", "02:00", "01:30", "03:00", 3, 0, 0, 0, 3, 1},
    // A window past midnight: one run a day, at IncBegin.
    {"past midnight, late", "22:00", "02:00", "01:00", "00:00", "00:00", 23, 30, 0, 1, 22, 0},
    {"past midnight, at begin", "22:00", "02:00", "01:00", "00:00", "00:00", 22, 0, 0, 1, 22, 0},
    {"past midnight, early", "22:00", "02:00", "01:00", "00:00", "00:00", 1, 0, 0, 0, 22, 0},
    {"past midnight, after end", "22:00", "02:00", "01:00", "00:00", "00:00", 2, 0, 0, 0, 22, 0},
    // An exclusion from (or from before) IncBegin excludes its minutes: the
    // first run is the minute after it, also on the next date.
    {"begin in the window", "12:10", "17:00", "00:20", "12:00", "13:00", 12, 10, 0, 0, 13, 1},
    {"begin in the window, before", "12:10", "17:00", "00:20", "12:00", "13:00", 9, 0, 0, 0, 13, 1},
    {"begin in the window, last", "12:10", "17:00", "00:20", "12:00", "13:00", 16, 55, 0, 1, 13, 1},
    {"excluded from IncBegin, before", "08:00", "17:00", "01:00", "08:00", "10:00", 7, 10, 0, 0, 10, 1},
    {"excluded from IncBegin, in it", "08:00", "17:00", "01:00", "08:00", "10:00", 8, 30, 0, 0, 10, 1},
    {"excluded from IncBegin, after", "08:00", "17:00", "01:00", "08:00", "10:00", 10, 1, 0, 0, 11, 0},
    // One to IncEnd leaves nothing after it, and no run at its end.
    {"excluded to IncEnd, before", "08:00", "17:00", "01:00", "15:00", "17:00", 13, 30, 0, 0, 14, 0},
    {"excluded to IncEnd, last step", "08:00", "17:00", "01:00", "15:00", "17:00", 14, 0, 0, 1, 8, 0},
    {"excluded past IncEnd", "08:00", "17:00", "01:00", "16:30", "18:00", 16, 0, 0, 1, 8, 0},
    {"excluded all day", "08:00", "17:00", "01:00", "07:00", "18:00", 7, 0, 0, -1, 0, 0},
    // The whole day round with the exclusion over IncBegin.
    {"equal ends, excluded over begin", "08:00", "08:00", "01:00", "07:30", "09:30", 7, 0, 0, 0, 9, 31},
    {"equal ends, excluded over begin 2", "08:00", "08:00", "01:00", "07:30", "09:30", 9, 31, 0, 0, 10, 0},
    {"only ExBegin set", "08:00", "17:00", "01:00", "12:00", "00:00", 11, 30, 0, 0, 12, 0},
    {"only ExEnd set", "08:00", "17:00", "01:00", "00:00", "13:00", 11, 30, 0, 0, 12, 0},
  };
  for (const EventCase& c : cases) {
    Schedule s(At(base, 6, 0));
    s.DayFreq = DayDaily;
    if (!c.end) {
      s.TimeFreq = TimeOnce;
      s.Once = ParseTime(c.begin, base);
    } else {
      SetRecurring(s, base, c.begin, c.end, c.interval, c.exBegin, c.exEnd);
    }
    const TTime got = s.NextEvent(At(base, c.h, c.m, c.s));
    const TTime want = c.dayOffset < 0 ? TTime(0u) : At(base + c.dayOffset, c.eh, c.em);
    if (got != want) {
      std::printf("time rule \"%s\": got %s, want %s\n", c.what, Show(got).c_str(),
                  Show(want).c_str());
      ++check::failures;
    }
  }

  // A zero interval read as 0 (a missing key: the invalid time) behaves as 00:00.
  {
    Schedule s(At(base, 6, 0));
    s.DayFreq = DayDaily;
    s.TimeFreq = 0;
    s.IncBegin = ParseTime("08:00", base);
    s.IncEnd = ParseTime("17:00", base);
    s.Interval = s.ExBegin = s.ExEnd = TTime(0u);
    CHECK(s.NextEvent(At(base, 9, 0)) == At(base, 17, 0));
  }

  // After the last run of the day the next date of the date rule follows.
  {
    Schedule s(At(base, 6, 0));
    s.DayFreq = DayRecurs;
    s.Frequency = 0, s.Days = 0, s.Months = 0;  // every Monday
    SetRecurring(s, base, "08:00", "17:00", "01:00", "0", "0");
    CHECK(s.NextEvent(At(base, 9, 0)) == At(base + 5, 8, 0));
    CHECK(s.NextEvent(At(base + 5, 17, 1)) == At(base + 12, 8, 0));
  }

  // A once-only date with a recurring time rule: runs only on that date; on
  // it, after the last run, the result is that date's first run, before t.
  {
    Schedule s(At(base, 6, 0));
    s.DayFreq = DayOnce;
    SetRecurring(s, base, "08:00", "17:00", "01:00", "0", "0");
    s.Date = base;
    CHECK(s.NextEvent(At(base, 9, 30)) == At(base, 10, 0));
    CHECK(s.NextEvent(At(base, 17, 1)) == At(base, 8, 0));
    CHECK(std::strcmp(s.Describe(At(base, 17, 1)), "Completed all scheduled activity") == 0);
    CHECK(std::strcmp(s.Describe(At(base, 16, 59)), "May 15, 1996") == 0);
    s.Date = base + 3;
    CHECK(s.NextEvent(At(base, 9, 30)) == At(base + 3, 8, 0));
    s.Date = base - 3;
    CHECK(s.NextEvent(At(base, 9, 30)) == At(base - 3, 8, 0));
  }

  // The check cycle asks from the previous minute: walking a day that way
  // meets every run of the day once, the end of the exclusion and the run
  // at IncEnd included.
  struct WalkCase {
    const char* begin;
    const char* end;
    const char* interval;
    const char* exBegin;
    const char* exEnd;
    const char* runs;
  };
  static const WalkCase walks[] = {
    {"08:00", "17:00", "01:00", "12:00", "13:00",
     "08:00 09:00 10:00 11:00 13:01 14:00 15:00 16:00 17:00 "},
    {"08:00", "17:00", "04:00", "00:00", "00:00", "08:00 12:00 16:00 17:00 "},
    {"08:00", "17:00", "00:00", "00:00", "00:00", "08:00 17:00 "},
    {"08:00", "17:00", "00:00", "12:00", "13:00", "08:00 13:01 "},
    {"08:00", "17:00", "03:00", "10:30", "12:30", "08:00 12:31 14:00 17:00 "},
    {"08:00", "08:00", "01:00", "00:00", "00:00", "08:00 "},
    {"08:00", "08:00", "06:00", "09:00", "21:00", "02:00 08:00 21:01 "},
    {"22:00", "02:00", "01:00", "00:00", "00:00", "22:00 "},
    // Exclusions at IncBegin and at IncEnd exclude their minutes.
    {"08:00", "17:00", "01:00", "08:00", "10:00", "10:01 11:00 12:00 13:00 14:00 15:00 16:00 17:00 "},
    {"08:00", "17:00", "01:00", "15:00", "17:00", "08:00 09:00 10:00 11:00 12:00 13:00 14:00 "},
    {"08:00", "08:00", "03:00", "08:00", "10:00", "02:00 05:00 10:01 11:00 14:00 17:00 20:00 23:00 "},
    // A rule to 23:59 keeps the next day's 00:00, asked from 23:59.
    {"00:00", "23:59", "04:00", "00:00", "00:00", "04:00 08:00 12:00 16:00 20:00 23:59 00:00 "},
  };
  for (const WalkCase& w : walks) {
    Schedule s(At(base, 6, 0));
    s.DayFreq = DayDaily;
    SetRecurring(s, base, w.begin, w.end, w.interval, w.exBegin, w.exEnd);
    std::string runs;
    for (TTime last = At(base, 0, 0); last < At(base + 1, 0, 0); last += 60) {
      const TTime now = last + 60;
      if (s.NextEvent(last) == now) runs += std::string(FormatTime(now)) + " ";
    }
    if (runs != w.runs) {
      std::printf("walk %s-%s every %s, excluded %s-%s: runs %s, want %s\n", w.begin, w.end,
                  w.interval, w.exBegin, w.exEnd, runs.c_str(), w.runs);
      ++check::failures;
    }
  }

  // Ends on the same time of day as different values: the whole day round,
  // every Interval counted from IncBegin.
  {
    Schedule s(At(base, 6, 0));
    s.DayFreq = DayDaily;
    s.TimeFreq = TimeRecurs;
    s.IncBegin = At(base, 8, 0);
    s.IncEnd = At(base + 1, 8, 0);
    s.Interval = At(base, 6, 0);
    s.ExBegin = s.ExEnd = At(base, 0, 0);
    CHECK(s.NextEvent(At(base, 1, 0)) == At(base, 2, 0));
    CHECK(s.NextEvent(At(base, 3, 0)) == At(base, 8, 0));
    CHECK(s.NextEvent(At(base, 7, 10)) == At(base, 8, 0));
    CHECK(s.NextEvent(At(base, 8, 0)) == At(base, 14, 0));
    CHECK(s.NextEvent(At(base, 19, 0)) == At(base, 20, 0));
    CHECK(s.NextEvent(At(base, 21, 0)) == At(base + 1, 2, 0));  // over for today
  }
}

struct DateCase {
  const char* what;
  int frequency, days, months;
  int d, m, y;       // asked date
  int ed, em, ey;    // expected; 0 0 0: none
};

static void DateRuleTable() {
  // Premises of the cases below.
  CHECK(TDate(1, 1, 1997).WeekDay() == 3);    // January 1997 begins on a Wednesday
  CHECK(TDate(31, 3, 1996).WeekDay() == 7);   // March 1996 ends on a Sunday
  CHECK(TDate(31, 7, 1996).WeekDay() == 3);   // July 1996 ends on a Wednesday
  CHECK(TDate(29, 2, 2004).WeekDay() == 7);   // February 2004 has five Sundays

  static const DateCase cases[] = {
    {"1st Tuesday", 1, 1, 0, 1, 1, 1997, 7, 1, 1997},
    {"1st Tuesday, on it", 1, 1, 0, 7, 1, 1997, 7, 1, 1997},
    {"1st Tuesday, after it", 1, 1, 0, 8, 1, 1997, 4, 2, 1997},
    {"5th Friday skips four-Friday months", 5, 4, 0, 1, 4, 1996, 31, 5, 1996},
    {"5th Friday, next one", 5, 4, 0, 1, 6, 1996, 30, 8, 1996},
    {"last Weekday, month ends on Sunday", 6, 7, 0, 1, 3, 1996, 29, 3, 1996},
    {"last Weekend, month ends on Wednesday", 6, 8, 0, 1, 7, 1996, 28, 7, 1996},
    {"last Day", 6, 9, 0, 1, 2, 1996, 29, 2, 1996},
    {"last Monday", 6, 0, 0, 26, 2, 1996, 26, 2, 1996},
    {"every Monday in March, from January", 0, 0, 3, 20, 1, 1996, 4, 3, 1996},
    {"every Monday in March, after the last", 0, 0, 3, 26, 3, 1996, 3, 3, 1997},
    {"every Monday in March, in April", 0, 0, 3, 1, 4, 1996, 3, 3, 1997},
    {"every Weekday", 0, 7, 0, 4, 5, 1996, 6, 5, 1996},
    {"every Weekend day", 0, 8, 0, 6, 5, 1996, 11, 5, 1996},
    {"every Day", 0, 9, 0, 6, 5, 1996, 6, 5, 1996},
    {"every Sunday, year end", 0, 6, 0, 30, 12, 1996, 5, 1, 1997},
    {"3rd Day", 3, 9, 0, 4, 5, 1996, 3, 6, 1996},
    {"2nd Weekday (working day)", 2, 7, 0, 1, 6, 1996, 4, 6, 1996},
    {"1st Weekend day", 1, 8, 0, 2, 6, 1996, 6, 7, 1996},
    {"5th Sunday in February", 5, 6, 2, 1, 3, 1996, 29, 2, 2004},
    {"4th Thursday in November", 4, 3, 11, 1, 1, 1996, 28, 11, 1996},
    {"Frequency out of range", 9, 0, 0, 1, 1, 1996, 0, 0, 0},
    {"Days out of range", 0, 12, 0, 1, 1, 1996, 0, 0, 0},
    {"Months out of range", 0, 0, 13, 1, 1, 1996, 0, 0, 0},
    {"negative Frequency", -1, 0, 0, 1, 1, 1996, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    Schedule s(At(TDate(1, 1, 1996), 12, 0));
    s.DayFreq = DayRecurs;
    s.Frequency = c.frequency, s.Days = c.days, s.Months = c.months;
    const TDate got = s.NextDate(TDate(c.d, c.m, c.y));
    const TDate want = c.ey ? TDate(c.ed, c.em, c.ey) : TDate(0u);
    if (got != want) {
      std::printf("date rule \"%s\": got %s, want %s\n", c.what, Show(got).c_str(),
                  Show(want).c_str());
      ++check::failures;
    }
  }

  // The other date rules.
  Schedule s(At(TDate(1, 1, 1996), 12, 0));
  const TDate d(10, 5, 1996);
  s.DayFreq = DayOnce;
  s.Date = TDate(1, 2, 1996);
  CHECK(s.NextDate(d) == TDate(1, 2, 1996));   // even when it lies before d
  s.DayFreq = DayDaily;
  CHECK(s.NextDate(d) == d);
  s.DayFreq = 0;                               // a missing key
  CHECK(s.NextDate(d) == d);

  // A rule with a field out of range runs never, whatever the time rule.
  for (int timeFreq : {TimeOnce, TimeRecurs}) {
    Schedule bad(At(d, 12, 0));
    bad.DayFreq = DayRecurs;
    bad.Months = 13;
    bad.TimeFreq = timeFreq;
    bad.IncEnd = bad.IncBegin + 3600;
    CHECK(!bad.NextEvent(At(d, 12, 0)).IsValid());
  }
}

static void HelperTable() {
  CHECK(DaysInMonth(2, 1900) == 28);
  CHECK(DaysInMonth(2, 2000) == 29);
  CHECK(DaysInMonth(2, 96) == 29);
  CHECK(DaysInMonth(2, 1997) == 28);
  CHECK(DaysInMonth(13, 1996) == 0);
  CHECK(DaysInMonth(0, 1996) == 0);
  CHECK(DaysInMonth(4, 1996) == 30 && DaysInMonth(12, 1996) == 31);

  CHECK(NthWeekday(1, 2, 1, 1997) == 7);   // 1st Tuesday, month begins Wednesday
  CHECK(NthWeekday(1, 3, 1, 1997) == 1);
  CHECK(NthWeekday(5, 5, 1, 1997) == 31);  // 5th Friday
  CHECK(NthWeekday(5, 5, 2, 1997) == 0);
  CHECK(NthWeekday(0, 1, 1, 1997) == 0);
  CHECK(NthWeekday(6, 1, 1, 1997) == 0);
  CHECK(NthWeekday(1, 8, 1, 1997) == 0);
  CHECK(NthWeekday(1, 1, 13, 1997) == 0);

  CHECK(LastWeekday(7, 3, 1996) == 29);    // Sunday 31st: Friday
  CHECK(LastWeekday(8, 7, 1996) == 28);    // Wednesday 31st: Sunday
  CHECK(LastWeekday(9, 2, 1996) == 29);
  CHECK(LastWeekday(0, 3, 1996) == 25);
  CHECK(LastWeekday(12, 3, 1996) == 0);
  CHECK(LastWeekday(-1, 3, 1996) == 0);
  CHECK(LastWeekday(7, 0, 1996) == 0);

  const TDate day(15, 5, 1996);
  const TTime t8 = At(day, 8, 0), t17 = At(day, 17, 0);
  CHECK(InWindow(t8, t17, At(day, 8, 0)));
  CHECK(InWindow(t8, t17, At(day, 17, 0, 59)));
  CHECK(!InWindow(t8, t17, At(day, 17, 1)));
  CHECK(!InWindow(t8, t17, At(day, 7, 59)));
  CHECK(InWindow(t17, t8, At(day, 23, 0)));     // past midnight
  CHECK(InWindow(t17, t8, At(day, 3, 0)));
  CHECK(!InWindow(t17, t8, At(day, 12, 0)));
  CHECK(!InWindow(t8, t8, At(day, 8, 0)));      // the same value: empty
  CHECK(InWindow(t8, At(day + 1, 8, 0), At(day, 3, 0)));  // same time of day: whole day

  CHECK(std::strcmp(FormatTime(At(day, 7, 5, 59)), "07:05") == 0);
  CHECK(std::strcmp(FormatTime(At(day, 23, 59)), "23:59") == 0);
  CHECK(std::strcmp(FormatTime(TTime(0u)), "00:00") == 0);
  CHECK(std::strcmp(FormatDate(TDate(5, 1, 1996)), "01/05/1996") == 0);
  CHECK(std::strcmp(FormatDate(TDate(31, 12, 2036)), "12/31/2036") == 0);
  CHECK(std::strcmp(FormatDate(TDate(0u)), "00/00/0000") == 0);

  struct { const char* text; int h, m; } times[] = {
    {"7", 7, 0}, {"07:05", 7, 5}, {"23:59", 23, 59}, {"12:30:45", 12, 30},
    {"", 0, 0}, {":15", 0, 15}, {"8:", 8, 0}, {"abc", 0, 0},
  };
  for (auto& c : times) {
    const TTime got = ParseTime(c.text, day);
    if (got != At(day, c.h, c.m)) {
      std::printf("ParseTime(\"%s\"): got %s\n", c.text, Show(got).c_str());
      ++check::failures;
    }
  }
  CHECK(ParseTime("7") == TTime(TDate::Today(), 7, 0));
  CHECK(ParseTime(nullptr, day) == At(day, 0, 0));
  CHECK(ParseTime("25:00", day) == At(day + 1, 1, 0));   // carries like the time value
  CHECK(!ParseTime("99999999999:00", day).IsValid());    // beyond the count: invalid
  {
    // Only the first 79 characters count: a ":" beyond them is not seen.
    std::string longText = "8" + std::string(78, ' ') + ":30";
    CHECK(ParseTime(longText.c_str(), day) == At(day, 8, 0));
    std::string shortText = "8" + std::string(75, ' ') + ":30";
    CHECK(ParseTime(shortText.c_str(), day) == At(day, 8, 30));
  }

  struct { const char* text; int d, m, y; } dates[] = {
    {"1/5/96", 5, 1, 1996}, {"01/05/1996", 5, 1, 1996}, {"2/29/96", 29, 2, 1996},
    {"12/31/2036", 31, 12, 2036}, {"1/5", 5, 1, 1900}, {"2/30/96", 0, 0, 0},
    {"13/1/96", 0, 0, 0}, {"0/1/96", 0, 0, 0}, {"", 0, 0, 0}, {"1", 0, 0, 0},
    {"x/y/z", 0, 0, 0}, {"2/29/1900", 0, 0, 0},
  };
  for (auto& c : dates) {
    const TDate got = ParseDate(c.text);
    const TDate want = c.y ? TDate(c.d, c.m, c.y) : TDate(0u);
    if (got != want) {
      std::printf("ParseDate(\"%s\"): got %s\n", c.text, Show(got).c_str());
      ++check::failures;
    }
  }
  CHECK(!ParseDate(nullptr).IsValid());
  CHECK(ParseDate(FormatDate(TDate(29, 2, 2000))) == TDate(29, 2, 2000));
}

static void DescribeTable() {
  const TDate day(15, 5, 1996);
  const TTime now = At(day, 10, 30, 20);

  // A new schedule: one run a minute before now, already over.
  {
    Schedule s(now);
    CHECK(s.DayFreq == 1 && s.TimeFreq == 1 && s.Frequency == 0 && s.Days == 0 &&
          s.Months == 0);
    CHECK(s.Date == day);
    CHECK(s.Once == now - 60 && s.IncBegin == now - 60 && s.IncEnd == now - 60);
    CHECK(s.Interval == At(day, 0, 1));
    CHECK(s.ExBegin == At(day, 0, 0) && s.ExEnd == At(day, 0, 0));
    CHECK(s.NextEvent(now) == At(day, 10, 29));
    CHECK(std::strcmp(s.Describe(now), "Completed all scheduled activity") == 0);
    CHECK(std::strcmp(NextEventText(s, now), "10:29") == 0);
  }
  // Made in the first minute of a day the run is still over.
  {
    const TTime midnight = At(day, 0, 0, 30);
    Schedule s(midnight);
    CHECK(s.NextEvent(midnight) == At(day - 1, 23, 59));
    CHECK(std::strcmp(s.Describe(midnight), "Completed all scheduled activity") == 0);
  }
  // The schedule made from the clock.
  {
    const TTime before = TTime::Now();
    Schedule s;
    const TTime after = TTime::Now();
    CHECK(s.Once >= before - 60 && s.Once <= after - 60);
    CHECK(std::strcmp(s.Describe(), "Completed all scheduled activity") == 0);
  }

  Schedule s(now);
  s.Date = TDate(5, 1, 1997);
  s.Once = At(day, 9, 0);
  CHECK(std::strcmp(s.Describe(now), "January 5, 1997") == 0);
  s.Date = day;
  CHECK(std::strcmp(s.Describe(now), "Completed all scheduled activity") == 0);
  s.Once = At(day, 11, 0);
  CHECK(std::strcmp(s.Describe(now), "May 15, 1996") == 0);
  s.DayFreq = DayDaily;
  CHECK(std::strcmp(s.Describe(now), "Daily") == 0);

  struct { int f, d, m; const char* text; } rules[] = {
    {2, 1, 0, "2nd Tuesday in every month"},
    {6, 9, 3, "last Day in March"},
    {0, 7, 2, "every Weekday in Febuary"},
    {1, 8, 12, "1st Weekend in December"},
    {5, 6, 9, "5th Sunday in September"},
    {3, 0, 1, "3rd Monday in January"},
    {4, 2, 4, "4th Wednesday in April"},
    {0, 3, 5, "every Thursday in May"},
    {0, 4, 6, "every Friday in June"},
    {0, 5, 7, "every Saturday in July"},
    {0, 9, 8, "every Day in August"},
    {0, 9, 10, "every Day in October"},
    {0, 9, 11, "every Day in November"},
    // Damaged values give a neutral text, never a name from outside the tables.
    {9, 0, 0, ""}, {0, 12, 0, ""}, {0, 0, 13, ""}, {-1, 0, 0, ""},
  };
  s.DayFreq = DayRecurs;
  for (auto& r : rules) {
    s.Frequency = r.f, s.Days = r.d, s.Months = r.m;
    const char* got = s.Describe(now);
    if (std::strcmp(got, r.text) != 0) {
      std::printf("Describe %d %d %d: got \"%s\", want \"%s\"\n", r.f, r.d, r.m, got, r.text);
      ++check::failures;
    }
  }
  s.DayFreq = 0;
  CHECK(std::strcmp(s.Describe(now), "") == 0);
  CHECK(FrequencyName(7) == nullptr && DaysName(10) == nullptr && MonthsName(13) == nullptr);
  CHECK(std::strcmp(MonthsName(2), "Febuary") == 0);
}

// Near the end of the time count nothing wraps: a run that would lie past it
// is no run.
static void RangeTable() {
  const TTime last(0xFFFFFFFFu);
  const TDate lastDay(last);
  CHECK(lastDay == TDate(6, 2, 2037));
  Schedule s(last);
  s.DayFreq = DayDaily;
  s.TimeFreq = TimeOnce;
  s.Once = At(lastDay, 23, 59);
  CHECK(!s.NextEvent(last).IsValid());
  s.Once = At(lastDay, 6, 28);   // last's time of day is 06:28:15
  CHECK(s.NextEvent(last) == At(lastDay, 6, 28));
  s.TimeFreq = TimeRecurs;
  s.IncBegin = At(lastDay, 6, 0);
  s.IncEnd = At(lastDay - 1, 7, 0);  // only the time of day counts
  s.Interval = At(lastDay, 0, 10);
  s.ExBegin = s.ExEnd = At(lastDay, 0, 0);
  CHECK(!s.NextEvent(last).IsValid());
  CHECK(s.NextEvent(At(lastDay, 6, 15)) == At(lastDay, 6, 20));

  // An exclusion ending in the count's last minute still excludes: its end
  // plus a minute lies past the count, and so does the run it moves to.
  s.IncBegin = At(lastDay, 5, 0);
  s.IncEnd = At(lastDay - 1, 7, 0);
  s.ExBegin = At(lastDay, 6, 0);
  s.ExEnd = At(lastDay, 6, 28);
  CHECK(s.NextEvent(At(lastDay, 5, 45)) == At(lastDay, 5, 50));
  CHECK(!s.NextEvent(At(lastDay, 6, 5)).IsValid());
  CHECK(!s.NextEvent(At(lastDay, 5, 50)).IsValid());
  s.IncEnd = s.IncBegin;  // the whole day round
  CHECK(s.NextEvent(At(lastDay, 5, 45)) == At(lastDay, 5, 50));
  CHECK(!s.NextEvent(At(lastDay, 6, 5)).IsValid());
}

// ---------------------------------------------------------------- crosscheck

// A small deterministic generator, so that a failing seed can be rerun.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % uint32_t(hi - lo + 1)); }
  bool Chance(int percent) { return Range(1, 100) <= percent; }
};

// The rule's definition, asked one date and one minute at a time.
struct Reference {
  const Schedule& s;
  explicit Reference(const Schedule& rule) : s(rule) {}

  static bool Matches(int kind, int weekday) {
    switch (kind) {
      case 7: return weekday >= 1 && weekday <= 5;
      case 8: return weekday == 6 || weekday == 7;
      case 9: return true;
      default: return weekday == kind + 1;
    }
  }

  bool ValidRule() const {
    return s.Frequency >= 0 && s.Frequency <= 6 && s.Days >= 0 && s.Days <= 9 &&
           s.Months >= 0 && s.Months <= 12;
  }

  // Whether the recurring date rule names date d: d is of the kind, in the
  // month, and the n-th (or last) day of that kind in its month.
  bool Names(TDate d) const {
    if (s.Months != 0 && d.Month() != s.Months) return false;
    if (!Matches(s.Days, d.WeekDay())) return false;
    if (s.Frequency == 0) return true;
    if (s.Frequency == 6) {
      for (TDate x = d + 1; x.IsValid() && x.Month() == d.Month(); ++x)
        if (Matches(s.Days, x.WeekDay())) return false;
      return true;
    }
    int count = 0;
    for (TDate x(1, d.Month(), d.Year()); x <= d; ++x)
      if (Matches(s.Days, x.WeekDay())) ++count;
    return count == s.Frequency;
  }

  // The first date on or after d that the date rule names, walking day by
  // day through 400 years.
  TDate NextDate(TDate d) const {
    if (s.DayFreq == 1) return s.Date;
    if (s.DayFreq != 3) return d;
    if (!ValidRule()) return TDate(0u);
    for (int i = 0; i < 400 * 366 && d.IsValid(); ++i, ++d)
      if (Names(d)) return d;
    return TDate(0u);
  }

  static int Minutes(TTime x) { return x.Hour() * 60 + x.Minute(); }
  static TTime At(TDate d, int minutes) { return TTime(d, 0, minutes); }

  // Whole values in 64 bits, and their minute of the day.
  static int64_t Value(TTime x) { return x.Seconds(); }
  static int OfDay(int64_t v) { return static_cast<int>(v % 86400 / 60); }

  // The next run seen from t, by the steps of the rule, each search a walk
  // over the minutes of the day.
  TTime NextEvent(TTime t) const {
    const TDate d(t);
    const int now = Minutes(t);
    if (s.TimeFreq == 1) {
      const int once = Minutes(s.Once);
      const TDate nd = NextDate(once < now ? d + 1 : d);
      return nd.IsValid() ? At(nd, once) : TTime(0u);
    }
    const TDate nd = NextDate(d);
    if (!nd.IsValid()) return TTime(0u);
    const int first = RunAfter(-1);
    auto firstRun = [&](TDate x) { return first < 0 || !x.IsValid() ? TTime(0u) : At(x, first); };
    if (nd != d) return firstRun(nd);
    const int x = RunAfter(now);
    if (x > now) return At(d, x);
    return firstRun(NextDate(d + 1));
  }

  // The first run of a day after minute now (-1: from the day before), -1
  // when none is left.
  int RunAfter(int now) const {
    const int begin = Minutes(s.IncBegin), end = Minutes(s.IncEnd);
    const int interval = Minutes(s.Interval);
    const bool exBSet = Minutes(s.ExBegin) != 0, exESet = Minutes(s.ExEnd) != 0;
    const int exB = Minutes(s.ExBegin), exE = Minutes(s.ExEnd);
    if (begin > end) return now < begin ? begin : -1;
    const bool ordinary = begin < end;
    // The minute a step in the exclusion moves to, and whether it is a run.
    int target;
    bool targetRuns;
    if (ordinary) {
      target = exESet ? exE + 1 : exBSet ? exB - 1 : end;
      targetRuns = target <= end;
    } else {
      const int64_t exBv = exBSet ? Value(s.ExBegin) - 60 : Value(s.IncEnd);
      target = OfDay(exESet ? Value(s.ExEnd) + 60 : exBv);
      targetRuns = true;
    }
    // Whether a step at minute m runs.
    auto runs = [&](int m) {
      if (ordinary) return !(exBSet && exESet && exB <= m && m <= exE);
      if (exBSet && exESet) return exB <= exE ? !(exB <= m && m <= exE) : !(m >= exB || m <= exE);
      const int64_t exBv = exBSet ? Value(s.ExBegin) - 60 : Value(s.IncEnd);
      const int64_t exEv = exESet ? Value(s.ExEnd) + 60 : exBv;
      auto in = [m](int64_t a, int64_t b) {
        const int A = OfDay(a), B = OfDay(b);
        if (A == B) return a != b;
        return A < B ? A <= m && m <= B : m >= A || m <= B;
      };
      return in(Value(s.IncBegin), exBv) || in(exEv, Value(s.IncEnd));
    };
    const int none = -1;
    if (ordinary && now < begin) return runs(begin) ? begin : targetRuns ? target : none;
    if (ordinary && now >= end) return none;
    // The steps: IncBegin and every Interval after it; with both ends on the
    // same time of day also every Interval before it, back to midnight.
    auto isStep = [&](int m) {
      if (interval == 0) return m == begin;
      if (ordinary && m < begin) return false;
      return ((m - begin) % interval + interval) % interval == 0;
    };
    int x = -1;
    for (int m = now + 1; m < 2 * 1440 && x < 0; ++m)
      if (isStep(m)) x = m;
    const bool past = x < 0 || x >= 1440 || (ordinary && x > end);
    if (past || !runs(x)) return targetRuns ? target : none;
    if (targetRuns && now < target && target < x)
      for (int m = 0; m <= now; ++m)
        if (isStep(m) && !runs(m)) return target;
    return x;
  }
};

// An ordinary daily window with an exclusion inside the day, by the
// definition of its runs: the steps from IncBegin to IncEnd outside the
// excluded minutes, the minute after the exclusion when it lies in the
// window and a step fell into the exclusion or none comes after it, and,
// without an exclusion, IncEnd. Walking every minute of two days as the
// check cycle does (asking from the minute before), a minute is due exactly
// when it is a run, and every answer is the next run.
static void WalkCheck(int count, unsigned seed) {
  Random rnd(seed * 7 + 3);
  int walked = 0;
  for (int n = 0; n < count && check::failures < 20; ++n) {
    const TDate day = TDate(1, 1, 1996) + rnd.Range(0, 40 * 365);
    Schedule s(TTime(day, 12, 0));
    s.DayFreq = DayDaily;
    s.TimeFreq = TimeRecurs;
    const int begin = rnd.Chance(15) ? 0 : rnd.Range(0, 1400);
    const int end = rnd.Chance(15) ? 1439 : rnd.Range(begin + 1, 1439);
    const int iv = rnd.Chance(10) ? 0 : rnd.Chance(50) ? rnd.Range(1, 30) : rnd.Range(1, 600);
    int exB = 0, exE = 0;
    if (rnd.Chance(75)) {
      // Anywhere from before IncBegin to after IncEnd, often at its ends.
      exB = rnd.Chance(20) ? begin : rnd.Range(std::max(1, begin - 30), end);
      exE = rnd.Chance(20) ? end : rnd.Range(exB, std::min(1439, end + 30));
      if (exB == 0) exB = 1;
      if (exE < exB) exE = exB;
    }
    s.IncBegin = TTime(day, 0, begin);
    s.IncEnd = TTime(day, 0, end);
    s.Interval = TTime(day, 0, iv);
    s.ExBegin = TTime(day, 0, exB);
    s.ExEnd = TTime(day, 0, exE);

    bool run[1440] = {};
    std::vector<int> steps;
    for (int m = begin; m <= end; m += iv ? iv : 1440) steps.push_back(m);
    bool stepExcluded = false;
    for (int m : steps) {
      const bool excluded = exB && exB <= m && m <= exE;
      if (!excluded) run[m] = true;
      stepExcluded |= excluded;
    }
    if (!exB) {
      run[end] = true;
    } else {
      const int after = exE + 1;
      bool later = false;
      for (int m : steps) later |= m > after;
      if (after >= begin && after <= end && (stepExcluded || !later)) run[after] = true;
    }

    // Runs of the two days in order, then the first of the day after.
    std::vector<TTime> runs;
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 1440; ++m)
        if (run[m]) runs.push_back(TTime(day + k, 0, m));
    for (TTime now = TTime(day, 0, 0); now < TTime(day + 2, 0, 0); now += 60) {
      const TTime last = now - 60;
      const TTime got = s.NextEvent(last);
      TTime want(0u);
      for (TTime r : runs)
        if (r > last) {
          want = r;
          break;
        }
      ++walked;
      if (got != want) {
        ++check::failures;
        std::printf("walk %d: %02d:%02d-%02d:%02d every %d min, excluded %02d:%02d-%02d:%02d:"
                    " from %s got %s, want %s\n", n, begin / 60, begin % 60, end / 60, end % 60, iv,
                    exB / 60, exB % 60, exE / 60, exE % 60, Show(last).c_str(), Show(got).c_str(),
                    Show(want).c_str());
        break;
      }
    }
  }
  std::printf("walk: %d rules, %d minutes\n", count, walked);
}

static void CrossCheck(int count, unsigned seed) {
  Random rnd(seed);
  int checked = 0, future = 0, pushedBack = 0, atWindowEnd = 0, atIncEnd = 0;
  int seenFreq[7] = {}, seenDayFreq[4] = {}, seenExcluded = 0;
  for (int n = 0; n < count; ++n) {
    // A start time between 1996 and 2036, and sometimes in the last year of
    // the count.
    const TDate day = rnd.Chance(3) ? TDate(1, 3, 2036) + rnd.Range(0, 340)
                                    : TDate(1, 1, 1996) + rnd.Range(0, 40 * 365);
    Schedule s(TTime(day, rnd.Range(0, 23), rnd.Range(0, 59), rnd.Range(0, 59)));
    const int df = rnd.Range(0, 19);
    s.DayFreq = df < 3 ? 1 : df < 6 ? 2 : df < 18 ? 3 : df == 18 ? 0 : 7;
    s.TimeFreq = rnd.Chance(40) ? 1 : rnd.Chance(90) ? 3 : rnd.Range(0, 5);
    s.Frequency = rnd.Range(0, 6);
    s.Days = rnd.Range(0, 9);
    s.Months = rnd.Chance(60) ? 0 : rnd.Range(1, 12);
    if (rnd.Chance(4)) {  // a damaged field
      switch (rnd.Range(0, 2)) {
        case 0: s.Frequency = rnd.Chance(50) ? 9 : -1; break;
        case 1: s.Days = 12; break;
        default: s.Months = 13; break;
      }
    }
    s.Date = day + rnd.Range(-30, 60);
    auto tod = [&](int lo, int hi) { return TTime(day, 0, rnd.Range(lo, hi)); };
    s.Once = tod(0, 1439);
    s.IncBegin = tod(0, 1439);
    const int shape = rnd.Range(0, 9);
    if (shape < 7)  // an ordinary window, begin before end
      s.IncEnd = s.IncBegin + 60 * rnd.Range(0, 1439 - s.IncBegin.Minute() - 60 * s.IncBegin.Hour());
    else if (shape == 7)  // the same time of day, as the same or another value
      s.IncEnd = rnd.Chance(50) ? s.IncBegin : s.IncBegin + 86400;
    else
      s.IncEnd = tod(0, 1439);  // may run past midnight
    const int iv = rnd.Range(0, 9);
    s.Interval = TTime(day, 0, iv == 0 ? 0 : iv < 4 ? rnd.Range(1, 15) : rnd.Range(1, 1439));
    if (rnd.Chance(55)) {
      const int b = s.IncBegin.Hour() * 60 + s.IncBegin.Minute();
      const int e = s.IncEnd.Hour() * 60 + s.IncEnd.Minute();
      if (rnd.Chance(80) && b < e) {
        const int x = rnd.Range(b, e), y = rnd.Range(x, e);
        s.ExBegin = TTime(day, 0, x);
        s.ExEnd = TTime(day, 0, y);
      } else {
        s.ExBegin = tod(0, 1439);
        s.ExEnd = tod(0, 1439);
      }
      if (rnd.Chance(10)) s.ExEnd = TTime(day, 0, 0);
    } else {
      s.ExBegin = s.ExEnd = TTime(day, 0, 0);
    }

    // Start near a time the rule names, or anywhere in the day.
    TTime t;
    const TTime anchors[] = {s.Once, s.IncBegin, s.IncEnd, s.ExBegin, s.ExEnd};
    if (rnd.Chance(50)) {
      const TTime a = anchors[rnd.Range(0, 4)];
      t = TTime(day, a.Hour(), a.Minute() + rnd.Range(-2, 2), rnd.Range(0, 59));
    } else {
      t = TTime(day, rnd.Range(0, 23), rnd.Range(0, 59), rnd.Range(0, 59));
    }
    if (!t.IsValid()) continue;

    const Reference ref(s);
    const TTime want = ref.NextEvent(t);
    const TTime got = s.NextEvent(t);
    ++checked;
    if (want > t) ++future;
    else if (want.IsValid()) ++pushedBack;
    const bool recurs = s.TimeFreq != 1;
    if (recurs && Reference::Minutes(s.ExBegin) && Reference::Minutes(s.ExEnd)) {
      ++seenExcluded;
      if (want > t && TDate(want) == TDate(t) &&
          Reference::Minutes(want) == (Reference::Minutes(s.ExEnd) + 1) % 1440)
        ++atWindowEnd;
    }
    if (recurs && want > t && TDate(want) == TDate(t) &&
        Reference::Minutes(want) == Reference::Minutes(s.IncEnd) && Reference::Minutes(s.Interval) &&
        (Reference::Minutes(s.IncEnd) - Reference::Minutes(s.IncBegin)) %
            Reference::Minutes(s.Interval))
      ++atIncEnd;
    if (s.DayFreq >= 0 && s.DayFreq <= 3) ++seenDayFreq[s.DayFreq];
    if (s.DayFreq == 3 && s.Frequency >= 0 && s.Frequency <= 6) ++seenFreq[s.Frequency];
    if (got != want || got.Second() != 0) {
      ++check::failures;
      std::printf("case %d: DayFreq %d TimeFreq %d Frequency %d Days %d Months %d Date %s\n"
                  "  Once %s IncBegin %s IncEnd %s Interval %s ExBegin %s ExEnd %s\n"
                  "  t %s: got %s, want %s\n",
                  n, s.DayFreq, s.TimeFreq, s.Frequency, s.Days, s.Months,
                  Show(s.Date).c_str(), Show(s.Once).c_str(), Show(s.IncBegin).c_str(),
                  Show(s.IncEnd).c_str(), Show(s.Interval).c_str(), Show(s.ExBegin).c_str(),
                  Show(s.ExEnd).c_str(), Show(t).c_str(), Show(got).c_str(), Show(want).c_str());
      if (check::failures > 20) break;
    }
  }
  std::printf("crosscheck: %d cases, %d with a later run, %d with none; later runs at the"
              " end of an exclusion %d, at an IncEnd off the interval %d\n",
              checked, future, pushedBack, atWindowEnd, atIncEnd);
  // The random rules must have reached every kind of rule and result.
  for (int f = 0; f < 7; ++f) CHECK(seenFreq[f] > 0);
  for (int f = 0; f < 4; ++f) CHECK(seenDayFreq[f] > 0);
  CHECK(seenExcluded > 0 && atWindowEnd > 0 && atIncEnd > 0 && pushedBack > 0);
}

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "table";
  if (std::strcmp(mode, "table") == 0) {
    TimeRuleTable();
    DateRuleTable();
    HelperTable();
    DescribeTable();
    RangeTable();
  } else if (std::strcmp(mode, "crosscheck") == 0) {
    const int count = argc > 2 ? std::atoi(argv[2]) : 400;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1;
    if (count <= 0) {
      std::fprintf(stderr, "usage: schedule_test crosscheck COUNT [SEED]\n");
      return 2;
    }
    CrossCheck(count, seed);
    WalkCheck(count / 10 + 1, seed);
  } else if (std::strcmp(mode, "walk") == 0 && argc > 2) {
    WalkCheck(std::atoi(argv[2]), argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1);
  } else {
    std::fprintf(stderr, "usage: schedule_test table | crosscheck COUNT [SEED] | walk COUNT [SEED]\n");
    return 2;
  }
  if (check::failures) {
    std::printf("%d failure(s)\n", check::failures);
    return 1;
  }
  std::printf("ok\n");
  return 0;
}
