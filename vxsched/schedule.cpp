// Schedule rules: the next date a date rule names and the next run time of
// a whole schedule, plus the date and time helpers and their text forms.
//
// All arithmetic on counts of seconds is done in 64 bits; a result that a
// time value cannot hold becomes the invalid time. Every search is bounded.
#include "schedule.h"

#include <cstdio>
#include <cstring>

namespace vxsched {

namespace {

constexpr int64_t Day = 86400;
// The Gregorian calendar repeats every 400 years, so a rule that names no
// date within that many years names none at all.
constexpr int MonthSearchLimit = 400 * 12 + 1;

const char* const FrequencyNames[] = {"every", "1st", "2nd", "3rd", "4th", "5th", "last"};
const char* const DaysNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                 "Saturday", "Sunday", "Weekday", "Weekend", "Day"};
const char* const MonthsNames[] = {"every month", "January", "Febuary", "March",
                                   "April", "May", "June", "July", "August",
                                   "September", "October", "November", "December"};

constexpr int FrequencyLast = 6;
constexpr int DaysWeekday = 7, DaysWeekend = 8, DaysAny = 9;

// Seconds since the epoch of a date at 00:00 (negative before 1901).
int64_t DayStart(TDate d) { return (int64_t(d.Julian()) - TDate::Epoch) * Day; }

// The date a count of seconds falls on.
TDate DateOf(int64_t seconds) {
  int64_t days = seconds / Day;
  if (seconds < 0 && seconds % Day) --days;
  return TDate(static_cast<uint32_t>(TDate::Epoch + days));
}

// Whether a weekday (1 Monday - 7 Sunday) is of the kind a Days value names.
bool DayMatches(int kind, int weekday) {
  if (kind >= 0 && kind <= 6) return weekday == kind + 1;
  if (kind == DaysWeekday) return weekday <= 5;
  if (kind == DaysWeekend) return weekday >= 6;
  return kind == DaysAny;
}

// Day of month of the n-th day of the month that matches kind, or 0. For a
// weekday or a weekend day this is the n-th working day or the n-th
// Saturday-or-Sunday of the month.
int NthMatching(int n, int kind, int month, int year) {
  if (kind >= 0 && kind <= 6) return NthWeekday(n, kind + 1, month, year);
  const int dim = DaysInMonth(month, year);
  if (kind == DaysAny) return n <= dim ? n : 0;
  const int first = TDate(1, month, year).WeekDay();
  if (!first) return 0;
  for (int day = 1, seen = 0; day <= dim; ++day)
    if (DayMatches(kind, (first - 1 + day - 1) % 7 + 1) && ++seen == n) return day;
  return 0;
}

// Leading decimal number of a text (blanks before it skipped); 0 when the
// text does not start with a digit. Large values saturate.
int LeadingNumber(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > 1000000000) v = 1000000000;
  }
  return static_cast<int>(v);
}

// A copy of at most 79 characters of a text.
struct TextCopy {
  char buf[80];
  explicit TextCopy(const char* text) {
    buf[0] = '\0';
    if (text) {
      std::strncpy(buf, text, sizeof buf - 1);
      buf[sizeof buf - 1] = '\0';
    }
  }
};

// The runs of one day of a recurring time rule, as offsets in seconds from
// IncBegin: every Interval from IncBegin up to IncEnd (past midnight when
// IncEnd's time of day is earlier), except the steps whose time of day lies
// in the excluded window from ExBegin to ExEnd; one minute after the window
// is a run of its own once an earlier step of the day fell into it.
class Series {
public:
  explicit Series(const Schedule& s) {
    begin_ = SecondsOfDay(s.IncBegin);
    const int64_t end = SecondsOfDay(s.IncEnd);
    length_ = ((end - begin_) % Day + Day) % Day;
    interval_ = SecondsOfDay(s.Interval);
    exclude_ = SecondsOfDay(s.ExBegin) != 0 && SecondsOfDay(s.ExEnd) != 0;
    if (exclude_) {
      exBegin_ = SecondsOfDay(s.ExBegin);
      exEnd_ = SecondsOfDay(s.ExEnd);
      afterWindow_ = ((exEnd_ + 60 - begin_) % Day + Day) % Day;
      windowRun_ = afterWindow_ <= length_ && !Excluded(afterWindow_);
      if (windowRun_) {
        bool fell = false;
        for (int64_t o = 0; o < afterWindow_ && !fell; o = Next(o))
          fell = Excluded(o);
        windowRun_ = fell;
      }
    }
  }

  int64_t Begin() const { return begin_; }
  // Whether the last runs of the day fall after midnight.
  bool PastMidnight() const { return begin_ + length_ >= Day; }

  // The first run offset later than after (which may be negative), or -1.
  int64_t FirstAfter(int64_t after) const {
    int64_t found = -1;
    int64_t o = 0;
    if (after >= 0) o = interval_ > 0 ? (after / interval_ + 1) * interval_ : length_ + 1;
    for (; o <= length_; o = Next(o))
      if (!Excluded(o)) {
        found = o;
        break;
      }
    if (windowRun_ && afterWindow_ > after && (found < 0 || afterWindow_ < found))
      found = afterWindow_;
    return found;
  }

private:
  // The step after offset o (past the day's end with a zero interval, which
  // has no steps after IncBegin).
  int64_t Next(int64_t o) const { return interval_ > 0 ? o + interval_ : length_ + 1; }

  bool Excluded(int64_t offset) const {
    if (!exclude_) return false;
    const int64_t c = (begin_ + offset) % Day;
    if (exBegin_ <= exEnd_) return c >= exBegin_ && c <= exEnd_;
    return c >= exBegin_ || c <= exEnd_;
  }

  int64_t begin_ = 0, length_ = 0, interval_ = 0;
  bool exclude_ = false, windowRun_ = false;
  int64_t exBegin_ = 0, exEnd_ = 0, afterWindow_ = 0;
};

}  // namespace

const char* FrequencyName(int frequency) {
  return frequency >= 0 && frequency <= FrequencyLast ? FrequencyNames[frequency] : nullptr;
}

const char* DaysName(int days) {
  return days >= 0 && days <= DaysAny ? DaysNames[days] : nullptr;
}

const char* MonthsName(int months) {
  return months >= 0 && months <= 12 ? MonthsNames[months] : nullptr;
}

int32_t SecondsOfDay(TTime x) { return x.Hour() * 3600 + x.Minute() * 60; }

Schedule::Schedule() : Schedule(TTime::Now()) {}

Schedule::Schedule(TTime now)
    : DayFreq(DayOnce), TimeFreq(TimeOnce), Frequency(0), Days(0), Months(0),
      // The date of the minute before now, so that in the first minute of a
      // day the single run is still yesterday's, already over.
      Date((now - 60).IsValid() ? TDate(now - 60) : TDate(now)),
      Once(now - 60), IncBegin(now - 60), IncEnd(now - 60),
      Interval(TDate(now), 0, 1), ExBegin(TDate(now), 0, 0), ExEnd(TDate(now), 0, 0) {}

bool Schedule::IsValidRule() const {
  if (DayFreq != DayRecurs) return true;
  return FrequencyName(Frequency) && DaysName(Days) && MonthsName(Months);
}

TDate Schedule::NextDate(TDate d) const {
  if (DayFreq == DayOnce) return Date;
  if (DayFreq != DayRecurs) return d;
  if (!d.IsValid() || !IsValidRule()) return TDate(0u);

  int year = d.Year(), month = d.Month(), from = d.DayOfMonth();
  if (Months != 0 && Months != month) {
    if (Months < month) ++year;
    month = Months;
    from = 1;
  }
  for (int i = 0; i < MonthSearchLimit; ++i) {
    const int dim = DaysInMonth(month, year);
    int day = 0;
    if (Frequency == 0) {
      const int first = TDate(1, month, year).WeekDay();
      if (!first) return TDate(0u);
      for (int c = from; c <= dim && !day; ++c)
        if (DayMatches(Days, (first - 1 + c - 1) % 7 + 1)) day = c;
    } else if (Frequency == FrequencyLast) {
      day = LastWeekday(Days, month, year);
    } else {
      day = NthMatching(Frequency, Days, month, year);
    }
    if (day && day >= from) return TDate(day, month, year);
    if (Months == 0) {
      if (++month > 12) month = 1, ++year;
    } else {
      ++year;
    }
    from = 1;
  }
  return TDate(0u);
}

TTime Schedule::NextEvent(TTime t) const {
  const int64_t minute = int64_t(t.Seconds()) - t.Second();
  const TDate today = DateOf(minute);

  if (TimeFreq == TimeOnce) {
    const int64_t once = SecondsOfDay(Once);
    TDate d = today;
    if (once < minute - DayStart(today)) d = d + 1;
    const TDate nd = NextDate(d);
    if (!nd.IsValid()) return TTime(0u);
    return TTime::FromSeconds(DayStart(nd) + once);
  }

  const Series series(*this);
  if (DayFreq == DayOnce) {
    if (!Date.IsValid()) return TTime(0u);
    const int64_t base = DayStart(Date) + series.Begin();
    const int64_t f = series.FirstAfter(minute - base);
    if (f >= 0) return TTime::FromSeconds(base + f);
    // Over: the day's first step, which lies before t.
    return base <= minute ? TTime::FromSeconds(base) : TTime(0u);
  }

  // Runs of yesterday's day that fall after midnight come first.
  if (series.PastMidnight()) {
    const TDate yesterday = today - 1;
    if (yesterday.IsValid() && NextDate(yesterday) == yesterday) {
      const int64_t base = DayStart(yesterday) + series.Begin();
      const int64_t f = series.FirstAfter(minute - base);
      if (f >= 0) return TTime::FromSeconds(base + f);
    }
  }
  TDate nd = NextDate(today);
  if (!nd.IsValid()) return TTime(0u);
  if (nd == today) {
    const int64_t base = DayStart(today) + series.Begin();
    const int64_t f = series.FirstAfter(minute - base);
    if (f >= 0) return TTime::FromSeconds(base + f);
    nd = NextDate(today + 1);
    if (!nd.IsValid()) return TTime(0u);
  }
  const int64_t f = series.FirstAfter(-1);
  if (f < 0) return TTime(0u);
  return TTime::FromSeconds(DayStart(nd) + series.Begin() + f);
}

const char* Schedule::Describe() const { return Describe(TTime::Now()); }

const char* Schedule::Describe(TTime now) const {
  static char text[80];
  text[0] = '\0';
  if (DayFreq == DayOnce) {
    if (NextEvent(now) < now)
      std::snprintf(text, sizeof text, "Completed all scheduled activity");
    else
      Date.LongText(text, sizeof text);
  } else if (DayFreq == DayDaily) {
    std::snprintf(text, sizeof text, "Daily");
  } else if (DayFreq == DayRecurs && IsValidRule()) {
    std::snprintf(text, sizeof text, "%s %s in %s", FrequencyName(Frequency),
                  DaysName(Days), MonthsName(Months));
  }
  return text;
}

const char* NextEventText(const Schedule& rule, TTime t) {
  return FormatTime(rule.NextEvent(t));
}

int DaysInMonth(int month, int year) { return TDate::DaysInMonth(month, year); }

int NthWeekday(int n, int weekday, int month, int year) {
  if (n < 1 || n > 5 || weekday < 1 || weekday > 7) return 0;
  const int first = TDate(1, month, year).WeekDay();
  if (!first) return 0;
  const int day = 1 + (weekday - first + 7) % 7 + 7 * (n - 1);
  return day <= DaysInMonth(month, year) ? day : 0;
}

int LastWeekday(int kind, int month, int year) {
  if (!DaysName(kind)) return 0;
  const int dim = DaysInMonth(month, year);
  const int first = TDate(1, month, year).WeekDay();
  if (!dim || !first) return 0;
  for (int day = dim; day >= 1; --day)
    if (DayMatches(kind, (first - 1 + day - 1) % 7 + 1)) return day;
  return 0;
}

bool InWindow(TTime a, TTime b, TTime c) {
  const int32_t A = SecondsOfDay(a), B = SecondsOfDay(b), C = SecondsOfDay(c);
  if (A == B) return a != b;
  if (A < B) return A <= C && C <= B;
  return C >= A || C <= B;
}

const char* FormatTime(TTime x) {
  static char text[16];
  std::snprintf(text, sizeof text, "%.2d:%.2d", x.Hour(), x.Minute());
  return text;
}

TTime ParseTime(const char* text) { return ParseTime(text, TDate::Today()); }

TTime ParseTime(const char* text, TDate today) {
  const TextCopy copy(text);
  const int hours = LeadingNumber(copy.buf);
  const char* colon = std::strchr(copy.buf, ':');
  const int minutes = colon ? LeadingNumber(colon + 1) : 0;
  return TTime(today, hours, minutes, 0);
}

const char* FormatDate(TDate d) {
  static char text[32];
  std::snprintf(text, sizeof text, "%.2d/%.2d/%.4d", d.Month(), d.DayOfMonth(), d.Year());
  return text;
}

TDate ParseDate(const char* text) {
  TextCopy copy(text);
  char* first = std::strchr(copy.buf, '/');
  char* second = first ? std::strchr(first + 1, '/') : nullptr;
  if (first) *first = '\0';
  if (second) *second = '\0';
  const int month = LeadingNumber(copy.buf);
  const int day = first ? LeadingNumber(first + 1) : 0;
  const int year = second ? LeadingNumber(second + 1) : 0;
  return TDate(day, month, year);
}

}  // namespace vxsched
