// strftime with the LC_TIME names and formats.
#include <string.h>
#include <time.h>
#include <zeb/time.h>
#include "../locale/locale_int.h"
#include "time_int.h"

namespace {

struct Out {
  char *s;
  size_t max;
  size_t n = 0;
  bool full = false;
  void put(char c) {
    if (n + 1 >= max) { full = true; return; }
    s[n++] = c;
  }
  void puts(const char *t) { while (*t && !full) put(*t++); }
  // Any int field, or a sum of two, fits without overflow.
  void num(long long v, int width, char pad) {
    char b[24];
    int i = 0;
    unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    do { b[i++] = char('0' + u % 10); u /= 10; } while (u);
    if (v < 0) b[i++] = '-';
    for (int k = i; k < width; ++k) put(pad);
    while (i) put(b[--i]);
  }
};

// A locale's format that names itself (or another that leads back to it)
// stops expanding at this depth instead of recursing without end.
constexpr int max_depth = 8;

inline long long mod7(long long v) { return (v % 7 + 7) % 7; }
inline bool leapyear(long long y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
// ISO 8601 weeks in a year whose 1 January falls on weekday jan1 (0 Sunday):
// 53 when it is a Thursday, or a Wednesday in a leap year.
inline int isoweeks(long long jan1, bool leap) { return jan1 == 4 || (jan1 == 3 && leap) ? 53 : 52; }

// The ISO 8601 week: weeks begin on Monday, and week 1 is the one that holds
// the year's first Thursday; the days before it belong to the last week of
// the year before, and the last days of December can be week 1 of the next.
long long isoweek(long long year, long long yday, long long wday) {
  long long monday0 = mod7(wday + 6);   // Monday 0 .. Sunday 6
  long long week = (yday - monday0 + 10) / 7;
  long long jan1 = mod7(wday - yday);
  if (week < 1) {
    bool leap = leapyear(year - 1);
    return isoweeks(mod7(jan1 - (leap ? 366 : 365)), leap);
  }
  if (week > isoweeks(jan1, leapyear(year))) return 1;
  return week;
}

void format(Out &o, const char *f, const struct tm *tm, int depth = 0) {
  if (depth > max_depth) return;
  for (; *f && !o.full; ++f) {
    if (*f != '%') { o.put(*f); continue; }
    char c = *++f;
    if (!c) break;
    if (c == 'E' || c == 'O') {
      c = *++f;
      if (!c) break;
    }
    if (c < 'A' || c > 'z') { o.put(c); continue; }
    long long year = tm->tm_year + 1900LL, yday = tm->tm_yday, wday = tm->tm_wday;
    switch (c) {
      case 'a': if (tm->tm_wday >= 0 && tm->tm_wday <= 6) o.puts(m_lctimestr(LCT_ABDAY + tm->tm_wday)); break;
      case 'A': if (tm->tm_wday >= 0 && tm->tm_wday <= 6) o.puts(m_lctimestr(LCT_DAY + tm->tm_wday)); break;
      case 'b': case 'h':
        if (tm->tm_mon >= 0 && tm->tm_mon <= 11) o.puts(m_lctimestr(LCT_ABMON + tm->tm_mon));
        break;
      case 'B': if (tm->tm_mon >= 0 && tm->tm_mon <= 11) o.puts(m_lctimestr(LCT_MON + tm->tm_mon)); break;
      case 'c': format(o, m_lctimestr(LCT_D_T_FMT), tm, depth + 1); break;
      case 'x': format(o, m_lctimestr(LCT_D_FMT), tm, depth + 1); break;
      case 'X': format(o, m_lctimestr(LCT_T_FMT), tm, depth + 1); break;
      case 'r': format(o, m_lctimestr(LCT_T_FMT_AMPM), tm, depth + 1); break;
      case 'C': o.num(year / 100, 2, '0'); break;
      case 'd': o.num(tm->tm_mday, 2, '0'); break;
      case 'e': o.num(tm->tm_mday, 2, ' '); break;
      case 'D': format(o, "%m/%d/%y", tm, depth + 1); break;
      case 'H': o.num(tm->tm_hour, 2, '0'); break;
      case 'I': o.num(tm->tm_hour % 12 == 0 ? 12 : tm->tm_hour % 12, 2, '0'); break;
      case 'j': o.num(yday + 1, 3, '0'); break;
      case 'm': o.num(tm->tm_mon + 1LL, 2, '0'); break;
      case 'M': o.num(tm->tm_min, 2, '0'); break;
      case 'S': o.num(tm->tm_sec, 2, '0'); break;
      case 'n': o.put('\n'); break;
      case 't': o.put('\t'); break;
      case 'p': o.puts(m_lctimestr(tm->tm_hour < 12 ? LCT_AM : LCT_PM)); break;
      case 'R': format(o, "%H:%M", tm, depth + 1); break;
      case 'T': format(o, "%H:%M:%S", tm, depth + 1); break;
      case 'u': o.num(tm->tm_wday == 0 ? 7 : tm->tm_wday, 1, '0'); break;
      case 'w': o.num(tm->tm_wday, 1, '0'); break;
      case 'U': o.num((yday + 7 - wday) / 7, 2, '0'); break;
      case 'W': o.num((yday + 7 - (wday + 6) % 7) / 7, 2, '0'); break;
      case 'V': o.num(isoweek(year, yday, wday), 2, '0'); break;
      case 'y': o.num(((year % 100) + 100) % 100, 2, '0'); break;
      case 'Y': o.num(year, 1, '0'); break;
      case 'Z': case 'z':
        if (tm->tm_isdst >= 0) o.puts(tm->tm_isdst ? m_tzdst.name : m_tzstd.name);
        break;
      default: o.put(c); break;
    }
  }
}

}  // namespace

extern "C" size_t strftime(char *s, size_t max, const char *format_, const struct tm *tm) {
  if (max == 0) return 0;
  tzset();  // %Z names the zone TZ names now
  Out o{s, max};
  format(o, format_, tm);
  s[o.n] = 0;
  return o.full ? 0 : o.n;
}
