// Time zones: POSIX rules from TZ, the system's zone as the fallback, and
// the daylight-time test that localtime() applies.
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zeb/time.h>
#include <zeb/win32.h>
#include "time_int.h"

m_tzone m_tzstd, m_tzdst;
int m_tzhasdst;
m_tzrule m_tzrules[2];

namespace {

// First Sunday of April and last Sunday of October, 02:00.
constexpr m_tzrule default_start = {2, 0, 1, 3, 0, 7200};
constexpr m_tzrule default_end = {2, 0, 5, 9, 0, 7200};

bool isdigit_(char c) { return c >= '0' && c <= '9'; }

// A zone name runs to ':', '+', '-', ',' or a digit; kept to 3 characters.
const char *parse_name(const char *s, char *name) {
  int n = 0;
  while (*s && *s != ':' && *s != '+' && *s != '-' && *s != ',' && !isdigit_(*s)) {
    if (n < 3) name[n++] = *s;
    ++s;
  }
  name[n] = 0;
  return n ? s : nullptr;
}

// Reads up to max digits; -1 when there is none.
const char *parse_num(const char *s, int max_digits, long *v) {
  if (!isdigit_(*s)) return nullptr;
  long n = 0;
  for (int i = 0; i < max_digits && isdigit_(*s); ++i) n = n * 10 + (*s++ - '0');
  *v = n;
  return s;
}

// [+|-]hh[:mm[:ss]], hh 0-24, mm and ss 0-59; the sign only where allowed.
const char *parse_offset(const char *s, long *secs, bool sign_ok) {
  int sign = 1;
  if (sign_ok && (*s == '+' || *s == '-')) {
    if (*s == '-') sign = -1;
    ++s;
  }
  long h, m = 0, sec = 0;
  if (!(s = parse_num(s, 2, &h)) || h > 24) return nullptr;
  if (*s == ':') {
    if (!(s = parse_num(s + 1, 2, &m)) || m > 59) return nullptr;
    if (*s == ':') {
      if (!(s = parse_num(s + 1, 2, &sec)) || sec > 59) return nullptr;
    }
  }
  *secs = sign * (h * 3600 + m * 60 + sec);
  return s;
}

bool parse_tz(const char *tz) {
  char buf[70];
  strncpy(buf, tz, 69);
  buf[69] = 0;
  const char *s = buf;
  m_tzone std_{}, dst{};
  m_tzrule rules[2] = {default_start, default_end};
  bool has_dst_name = false;
  if (!(s = parse_name(s, std_.name))) return false;
  if (!(s = parse_offset(s, &std_.offset, true))) return false;
  dst.offset = std_.offset - 3600;
  if (*s) {
    if (!(s = parse_name(s, dst.name))) return false;
    has_dst_name = true;
    if (*s) {
      if (!(s = parse_offset(s, &dst.offset, true))) return false;
      if (*s == ',') {
        if (!(s = m_parsetzrule(s, &rules[0]))) return false;
        if (*s == ',') {
          if (!(s = m_parsetzrule(s, &rules[1]))) return false;
        }
        if (*s) return false;
      } else if (*s) {
        return false;
      }
    }
  }
  m_tzstd = std_;
  m_tzdst = dst;
  m_tzrules[0] = rules[0];
  m_tzrules[1] = rules[1];
  m_tzhasdst = has_dst_name && strcmp(std_.name, dst.name) != 0;
  return true;
}

// A name that is not 3 characters long becomes the initials of its last
// three words (Pacific Standard Time gives PST). The system's name field
// holds 32 characters and need not end in a NUL.
void abbreviate(const WCHAR *wname, char *out) {
  char name[160];
  int len = 0;
  while (len < 32 && wname[len]) ++len;
  int n = WideCharToMultiByte(1 /* CP_OEMCP */, 0, wname, len, name, sizeof name - 1, nullptr, nullptr);
  name[n > 0 ? n : 0] = 0;
  if (strlen(name) == 3) {
    strcpy(out, name);
    return;
  }
  const char *words[64];
  int count = 0;
  for (char *p = name; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    words[count++] = p;
    while (*p && *p != ' ') ++p;
  }
  int first = count > 3 ? count - 3 : 0, k = 0;
  for (int i = first; i < count; ++i) out[k++] = words[i][0];
  out[k] = 0;
}

void system_zone() {
  TIME_ZONE_INFORMATION tzi;
  memset(&tzi, 0, sizeof tzi);
  DWORD id = GetTimeZoneInformation(&tzi);
  m_tzstd.offset = (tzi.Bias + tzi.StandardBias) * 60L;
  m_tzdst.offset = (tzi.Bias + tzi.DaylightBias) * 60L;
  m_tzhasdst = id == 2;  // daylight time in effect now
  abbreviate(tzi.StandardName, m_tzstd.name);
  abbreviate(tzi.DaylightName, m_tzdst.name);
  m_tzrules[0] = default_start;
  m_tzrules[1] = default_end;
}

}  // namespace

// ',' then Jn, n or Mm.w.d, then optionally '/' and a time (default 7200).
extern "C" const char *m_parsetzrule(const char *s, m_tzrule *r) {
  if (*s == ',') ++s;
  m_tzrule t = {0, 0, 0, 0, 0, 7200};
  long v;
  if (*s == 'J') {
    if (s[1] < '1' || s[1] > '9' || !(s = parse_num(s + 1, 3, &v)) || v > 365) return nullptr;
    t.kind = 0;
    t.day = (int)v;
  } else if (*s == 'M') {
    long m, w, d;
    if (!(s = parse_num(s + 1, 2, &m)) || m < 1 || m > 12 || *s != '.') return nullptr;
    if (!(s = parse_num(s + 1, 1, &w)) || w < 1 || w > 5 || *s != '.') return nullptr;
    if (!(s = parse_num(s + 1, 1, &d)) || d > 6) return nullptr;
    t.kind = 2;
    t.month = (int)m - 1;
    t.week = (int)w;
    t.weekday = (int)d;
  } else {
    if (!(s = parse_num(s, 3, &v)) || v > 365) return nullptr;
    t.kind = 1;
    t.day = (int)v;
  }
  if (*s == '/') {
    long secs;
    if (!(s = parse_offset(s + 1, &secs, false))) return nullptr;
    t.time = (int)secs;
  }
  *r = t;
  return s;
}

namespace {
// Days from 1970 to the rule's day in year. Kept in days so that the test of
// a date late in the range of time_t does not overflow on seconds.
long rule_day(const m_tzrule *r, int year) {
  long start = m_yearstart(year);
  int leap = year % 4 == 0;
  long day;
  if (r->kind == 0) {
    day = r->day - 1 + (leap && r->day >= 60 ? 1 : 0);
  } else if (r->kind == 1) {
    day = r->day;
  } else {
    static const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = r->month < 0 || r->month > 11 ? 0 : r->month;
    long first = m_daysbefore(month, leap);
    int first_wday = (int)(((start + first + 4) % 7 + 7) % 7);
    day = first + (r->weekday - first_wday + 7) % 7 + (r->week - 1) * 7L;
    int len = mdays[month] + (leap && month == 1 ? 1 : 0);
    while (day >= first + len) day -= 7;
  }
  return start + day;
}
}  // namespace

extern "C" long m_tzruletime(const m_tzrule *r, int year) {
  return (long)((unsigned long)rule_day(r, year) * 86400UL);
}

// Daylight time by instants on the standard clock of tm's year: from the
// start day plus the start time (read on the standard clock) up to the end
// day plus the end time (read on the daylight clock, which runs ahead by the
// difference of the offsets); reversed when the end comes first in the year.
extern "C" int m_isdst(const struct tm *tm) {
  if (!m_tzhasdst) return 0;
  long long t = (m_yearstart(tm->tm_year) + tm->tm_yday) * 86400LL + tm->tm_hour * 3600LL +
                tm->tm_min * 60LL + tm->tm_sec;
  long long start = rule_day(&m_tzrules[0], tm->tm_year) * 86400LL + m_tzrules[0].time;
  long long end = rule_day(&m_tzrules[1], tm->tm_year) * 86400LL + m_tzrules[1].time -
                  ((long long)m_tzstd.offset - m_tzdst.offset);
  if (start <= end) return t >= start && t < end;
  return t >= start || t < end;
}

// The zone is worked out again only when TZ has changed since the last call
// (localtime and strftime call tzset every time).
extern "C" void tzset(void) {
  static char last[72];
  static bool known, had_tz;
  const char *tz = getenv("TZ");
  if (known && (tz ? had_tz && strncmp(tz, last, sizeof last) == 0 : !had_tz)) return;
  known = true;
  had_tz = tz != nullptr;
  if (tz) {
    strncpy(last, tz, sizeof last - 1);
    last[sizeof last - 1] = 0;
  }
  if (tz && strlen(tz) >= sizeof last - 1) known = false;  // too long to compare
  if (tz && parse_tz(tz)) return;
  system_zone();
}

extern "C" struct tm *localtime(const time_t *t) {
  tzset();
  m_breakdown((long long)*t - m_tzstd.offset, &m_tmbuf);
  if (m_isdst(&m_tmbuf)) {
    m_breakdown((long long)*t - m_tzdst.offset, &m_tmbuf);
    m_tmbuf.tm_isdst = 1;
  }
  return &m_tmbuf;
}
