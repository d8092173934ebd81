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

// A date at a time of day given in seconds (under a day); the invalid time
// when the date is invalid or the result lies outside the count.
TTime At(TDate d, int64_t secondsOfDay) { return TTime(d, 0, 0, static_cast<int>(secondsOfDay)); }

// Division rounding toward minus infinity (b > 0).
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// InWindow for a time of day given in seconds.
bool InWindowSeconds(TTime a, TTime b, int64_t c) {
  const int64_t A = SecondsOfDay(a), B = SecondsOfDay(b);
  if (A == B) return a != b;
  if (A < B) return A <= c && c <= B;
  return c >= A || c <= B;
}

// Whether a weekday (1 Monday - 7 Sunday) is of the kind a Days value names.
bool DayMatches(int kind, int weekday) {
  if (kind >= 0 && kind <= 6) return weekday == kind + 1;
  if (kind == DaysWeekday) return weekday <= 5;
  if (kind == DaysWeekend) return weekday >= 6;
  return kind == DaysAny;
}

// Weekday (1 Monday - 7 Sunday) of a day of a month whose 1st falls on first.
int WeekdayOf(int first, int day) { return (first - 1 + day - 1) % 7 + 1; }

// Day of month of the n-th day of the month that matches kind, or 0.
// "1st Weekday" and "2nd Weekend" read as counts of matching days: the n-th
// working day (Monday to Friday) and the n-th Saturday-or-Sunday of the
// month, not a day of the n-th week. The Schedule dialog's check of a rule
// must use this same reading.
int NthMatching(int n, int kind, int month, int year) {
  if (kind >= 0 && kind <= 6) return NthWeekday(n, kind + 1, month, year);
  const int dim = DaysInMonth(month, year);
  if (kind == DaysAny) return n <= dim ? n : 0;
  const int first = TDate(1, month, year).WeekDay();
  if (!first) return 0;
  for (int day = 1, seen = 0; day <= dim; ++day)
    if (DayMatches(kind, WeekdayOf(first, day)) && ++seen == n) return day;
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
        if (DayMatches(Days, WeekdayOf(first, c))) day = c;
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

namespace {

// A recurring time rule's runs within one day, in seconds of the day. The
// window from IncBegin to IncEnd takes one of three shapes: an ordinary one
// (IncBegin before IncEnd), one past midnight (IncBegin after IncEnd), or,
// with both ends on the same time of day, the whole day round.
class Series {
 public:
  explicit Series(const Schedule& s)
      : begin_(SecondsOfDay(s.IncBegin)), end_(SecondsOfDay(s.IncEnd)),
        interval_(SecondsOfDay(s.Interval)), exBeginSet_(SecondsOfDay(s.ExBegin) != 0),
        exEndSet_(SecondsOfDay(s.ExEnd) != 0) {
    // The effective exclusion: runs may fall up to the minute before ExBegin
    // and from the minute after ExEnd. Sums on the whole values are 64-bit,
    // so an ExEnd in the count's last minute still ends its window.
    exBValue_ = exBeginSet_ ? int64_t(s.ExBegin.Seconds()) - 60 : int64_t(s.IncEnd.Seconds());
    exEValue_ = exEndSet_ ? int64_t(s.ExEnd.Seconds()) + 60 : exBValue_;
    beginValue_ = s.IncBegin.Seconds();
    endValue_ = s.IncEnd.Seconds();
    exBeginOfDay_ = SecondsOfDay(s.ExBegin);
    exEndOfDay_ = SecondsOfDay(s.ExEnd);
    if (Ordinary()) {
      // Within an ordinary window the exclusion is cut to the window: one
      // that begins at or before IncBegin leaves no runs before it, one that
      // ends at or after IncEnd none after it (and no run at its end).
      exB_ = exBeginSet_ ? exBeginOfDay_ - 60 : end_;
      exE_ = exEndSet_ ? exEndOfDay_ + 60 : exB_;
      exEndRuns_ = exE_ <= end_;
    } else {
      exB_ = OfDay(exBValue_);
      exE_ = OfDay(exEValue_);
      exEndRuns_ = true;
    }
  }

  bool Ordinary() const { return begin_ < end_; }
  bool PastMidnight() const { return begin_ > end_; }

  // The first run after the time of day now (-60: from the end of the day
  // before), or kNone when none is left today. A result at or before now
  // also means that none is left.
  static constexpr int64_t kNone = -1;
  int64_t RunAfter(int64_t now) const {
    if (PastMidnight()) return now < begin_ ? begin_ : kNone;
    if (Ordinary()) {
      if (now < begin_) return Runs(begin_) ? begin_ : EndOfExclusion();
      if (now >= end_) return kNone;
    }
    const bool wholeDay = !Ordinary();
    int64_t x;
    bool past;
    if (interval_ == 0) {
      // No steps after IncBegin.
      x = begin_;
      past = now >= begin_;
    } else {
      // Counting in whole steps from IncBegin downwards as well keeps the
      // result the first step after now when now lies before IncBegin.
      x = begin_ + (FloorDiv(now - begin_, interval_) + 1) * interval_;
      past = x >= Day || (!wholeDay && x > end_);
    }
    // A step past the series or inside the exclusion moves to the end of the
    // exclusion (IncEnd itself when there is none).
    if (past || !Runs(x)) return EndOfExclusion();
    // The end of the exclusion is a run of its own once a step of the day
    // fell into the exclusion: from before it, it comes first.
    if (exEndRuns_ && now < exE_ && exE_ < x) {
      const int64_t first = wholeDay && interval_ ? begin_ - FloorDiv(begin_, interval_) * interval_
                                                  : begin_;
      const int64_t step = interval_ ? interval_ : Day;
      for (int64_t s = first; s <= now; s += step)
        if (!Runs(s)) return exE_;
    }
    return x;
  }

 private:
  static int64_t OfDay(int64_t value) { return value % Day / 60 * 60; }

  int64_t EndOfExclusion() const { return exEndRuns_ ? exE_ : kNone; }

  // Whether a step at time of day c runs: it lies from IncBegin up to the
  // minute before the exclusion, or from the minute after it up to IncEnd.
  bool Runs(int64_t c) const {
    if (Ordinary())
      return (exB_ >= begin_ && begin_ <= c && c <= exB_) || (exEndRuns_ && exE_ <= c && c <= end_);
    if (exBeginSet_ && exEndSet_) {
      // The whole day round but the excluded minutes, from ExBegin to ExEnd
      // (past midnight when ExBegin is the later).
      const int64_t a = exBeginOfDay_, b = exEndOfDay_;
      return a <= b ? !(a <= c && c <= b) : !(c >= a || c <= b);
    }
    return InWindowValues(beginValue_, exBValue_, c) || InWindowValues(exEValue_, endValue_, c);
  }

  // InWindow on whole values given as 64-bit counts.
  static bool InWindowValues(int64_t a, int64_t b, int64_t c) {
    const int64_t A = OfDay(a), B = OfDay(b);
    if (A == B) return a != b;
    if (A < B) return A <= c && c <= B;
    return c >= A || c <= B;
  }

  int64_t begin_, end_, interval_;
  bool exBeginSet_, exEndSet_;
  int64_t exBValue_ = 0, exEValue_ = 0, beginValue_ = 0, endValue_ = 0;
  int64_t exBeginOfDay_ = 0, exEndOfDay_ = 0;
  int64_t exB_ = 0, exE_ = 0;
  bool exEndRuns_ = true;
};

}  // namespace

TTime Schedule::NextEvent(TTime t) const {
  const TDate today(t);
  if (!today.IsValid()) return TTime(0u);
  const int64_t now = SecondsOfDay(t);

  if (TimeFreq == TimeOnce) {
    const int64_t once = SecondsOfDay(Once);
    // A run in t's own minute still counts as today's.
    const TDate nd = NextDate(once < now ? today + 1 : today);
    return At(nd, once);
  }

  // A recurring time rule: every Interval from IncBegin to IncEnd on the
  // dates the date rule names.
  const Series series(*this);
  const int64_t first = series.RunAfter(-60);
  auto firstRun = [&](TDate d) { return first == Series::kNone ? TTime(0u) : At(d, first); };
  const TDate nd = NextDate(today);
  if (nd != today) return firstRun(nd);
  const int64_t x = series.RunAfter(now);
  if (x != Series::kNone && x > now) return At(today, x);
  // Nothing is left today: the first run of the next date the rule names.
  // (For a once-only date that is over, that lies before t: no further run.)
  return firstRun(NextDate(today + 1));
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
    if (DayMatches(kind, WeekdayOf(first, day))) return day;
  return 0;
}

bool InWindow(TTime a, TTime b, TTime c) { return InWindowSeconds(a, b, SecondsOfDay(c)); }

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
