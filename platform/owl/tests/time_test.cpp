// Checks of the date and time value types.
#include "owl/time.h"

#include <cstdio>
#include <cstring>

#include "check.h"

using owl::TDate;
using owl::TTime;

int main() {
  // Day numbers and weekdays of known dates.
  CHECK(TDate(1, 1, 1901).Julian() == 2415386u);
  CHECK(TDate(1, 1, 2000).Julian() == 2451545u);
  CHECK(TDate(1, 1, 2000).WeekDay() == 6);  // Saturday
  CHECK(TDate(5, 1, 1996).WeekDay() == 5);  // Friday
  CHECK(TDate(1, 1, 1901).WeekDay() == 2);  // Tuesday
  CHECK(TDate(5, 1, 96) == TDate(5, 1, 1996));

  // Impossible dates are the invalid date.
  CHECK(!TDate(30, 2, 1996).IsValid());
  CHECK(!TDate(29, 2, 1900).IsValid());
  CHECK(TDate(29, 2, 2000).IsValid());
  CHECK(!TDate(0, 1, 1996).IsValid());
  CHECK(!TDate(1, 13, 1996).IsValid());
  CHECK(!TDate(1, 0, 1996).IsValid());
  CHECK(TDate(0u).Year() == 0 && TDate(0u).WeekDay() == 0);
  CHECK(!(TDate(0u) + 5).IsValid());

  // Every day from 1900 to 2100 survives the round trip and follows the
  // previous one.
  {
    TDate prev(31, 12, 1899);
    int bad = 0;
    for (int y = 1900; y <= 2100; ++y)
      for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= TDate::DaysInMonth(m, y); ++d) {
          TDate x(d, m, y);
          if (x.Julian() != prev.Julian() + 1 || x.Year() != y || x.Month() != m ||
              x.DayOfMonth() != d || x.WeekDay() != int((prev.WeekDay() % 7) + 1))
            ++bad;
          prev = x;
        }
    CHECK(bad == 0);
  }

  // Long form with the library's month names.
  {
    char buf[40];
    CHECK(std::strcmp(TDate(5, 1, 1996).LongText(buf, sizeof buf), "January 5, 1996") == 0);
    CHECK(std::strcmp(TDate(29, 2, 2000).LongText(buf, sizeof buf), "February 29, 2000") == 0);
    CHECK(std::strcmp(TDate(0u).LongText(buf, sizeof buf), "") == 0);
    char small[8];
    CHECK(std::strcmp(TDate(5, 1, 1996).LongText(small, sizeof small), "January") == 0);
  }

  // Time values: seconds since 1 January 1901 00:00.
  {
    TTime t(TDate(2, 1, 1901), 1, 2, 3);
    CHECK(t.Seconds() == 86400u + 3723u);
    CHECK(t.Hour() == 1 && t.Minute() == 2 && t.Second() == 3);
    CHECK(TDate(t) == TDate(2, 1, 1901));
    CHECK(TTime(TDate(5, 1, 1996), 25, 0) == TTime(TDate(6, 1, 1996), 1, 0));
    CHECK(!TTime(TDate(0u), 1, 0).IsValid());
    CHECK(!TTime(TDate(31, 12, 1900), 12, 0).IsValid());
    CHECK(!TTime(TDate(1, 1, 2040)).IsValid());  // past the 32-bit count
    TTime last(0xFFFFFFFFu);
    CHECK(!(last + 1).IsValid());
    CHECK((last - 59).Seconds() == 0xFFFFFFFFu - 59);
    CHECK(!(TTime(5u) - 10).IsValid());
    CHECK(!TDate(TTime(0u)).IsValid());
  }

  // The clock gives a plausible present.
  {
    TTime now;
    TDate today;
    CHECK(now.IsValid());
    CHECK(today.Year() >= 2000);
    CHECK(TDate(now) == today || TDate(now) == today + 1);
  }

  // A clock source of the program's own is read by Now and Today; one that
  // answers false leaves the system's clock.
  {
    static bool answer = true;
    owl::SetClockSource([](owl::ClockReading &r) {
      r = owl::ClockReading{1996, 1, 5, 15, 5, 30};
      return answer;
    });
    CHECK(TTime::Now() == TTime(TDate(5, 1, 1996), 15, 5, 30));
    CHECK(TDate::Today() == TDate(5, 1, 1996));
    CHECK(TDate() == TDate(5, 1, 1996));
    answer = false;
    CHECK(TDate::Today().Year() >= 2000);
    owl::SetClockSource(nullptr);
    CHECK(TTime::Now().IsValid() && TDate(TTime::Now()).Year() >= 2000);
  }

  if (check::failures) {
    std::printf("%d check(s) failed\n", check::failures);
    return 1;
  }
  std::printf("ok\n");
  return 0;
}
