// Calendar arithmetic, TZ rules and strftime.
#include <check.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <zeb/locale.h>
#include <zeb/time.h>
#include <zeb/win32.h>
// Formats out of the ordinary on purpose.
#pragma GCC diagnostic ignored "-Wformat"

static char *env_tz[2];
static char tzbuf[100];
static void set_tz(const char *tz) {
  if (tz) {
    strcpy(tzbuf, "TZ=");
    strcat(tzbuf, tz);
    env_tz[0] = tzbuf;
  } else {
    env_tz[0] = nullptr;
  }
  env_tz[1] = nullptr;
  environ = env_tz;
}

struct Expect { long t; int year, mon, mday, hour, min, sec, wday, yday; };

int main() {
  // gmtime across the range, leap days included.
  static const Expect gm[] = {
    {0, 70, 0, 1, 0, 0, 0, 4, 0},
    {86399, 70, 0, 1, 23, 59, 59, 4, 0},
    {68169600, 72, 1, 29, 0, 0, 0, 2, 59},
    {951782400, 100, 1, 29, 0, 0, 0, 2, 59},
    {978307199, 100, 11, 31, 23, 59, 59, 0, 365},
    {2147483647, 138, 0, 19, 3, 14, 7, 2, 18},
    {-1, 69, 11, 31, 23, 59, 59, 3, 364},
  };
  for (const Expect &e : gm) {
    time_t t = e.t;
    struct tm *tm = gmtime(&t);
    CHECK_EQ_INT(tm->tm_year, e.year);
    CHECK_EQ_INT(tm->tm_mon, e.mon);
    CHECK_EQ_INT(tm->tm_mday, e.mday);
    CHECK_EQ_INT(tm->tm_hour, e.hour);
    CHECK_EQ_INT(tm->tm_min, e.min);
    CHECK_EQ_INT(tm->tm_sec, e.sec);
    CHECK_EQ_INT(tm->tm_wday, e.wday);
    CHECK_EQ_INT(tm->tm_yday, e.yday);
    CHECK_EQ_INT(tm->tm_isdst, 0);
  }

  // time() agrees with the system clock.
  {
    time_t now = time(nullptr);
    SYSTEMTIME st;
    GetSystemTime(&st);
    struct tm *tm = gmtime(&now);
    CHECK_EQ_INT(tm->tm_year + 1900, st.wYear);
    CHECK_EQ_INT(tm->tm_mon + 1, st.wMonth);
    CHECK_EQ_INT(tm->tm_mday, st.wDay);
  }

  // Local time under TZ rules: northern, southern, explicit times.
  struct Local { const char *tz; long t; int hour, mday, isdst; };
  static const Local loc[] = {
    {"EST5EDT", 836481600, 8, 4, 1},            // 1996-07-04 12:00 UTC
    {"EST5EDT", 821707200, 7, 15, 0},           // 1996-01-15 12:00 UTC
    {"EST5EDT", 828860399, 1, 7, 0},            // 1996-04-07 06:59:59 UTC: 01:59:59 EST
    {"EST5EDT", 828860400, 3, 7, 1},            // 07:00 UTC: 03:00 EDT
    {"EST5EDT", 846395999, 1, 27, 1},           // 1996-10-27 05:59:59 UTC: 01:59:59 EDT
    {"EST5EDT", 846396000, 1, 27, 0},           // 06:00 UTC: 01:00 EST
    {"NZST-12NZDT-13,M10.1.0,M3.3.0", 821707200, 1, 16, 1},   // January: daylight
    {"NZST-12NZDT-13,M10.1.0,M3.3.0", 836481600, 0, 5, 0},    // July: standard
    {"CET-1CEST-2,M3.5.0,M10.5.0/3", 836481600, 14, 4, 1},
    {"JST-9", 836481600, 21, 4, 0},
    {"UTC0", 836481600, 12, 4, 0},
    {"EST+5:30EDT", 821707200, 6, 15, 0},
    {"EST5EDT", 2147483647, 22, 18, 0},         // the last second of time_t
    {"NZST-12NZDT-13,M10.1.0,M3.3.0", 2147483647, 16, 19, 1},
    // Daylight time ends by the daylight clock, even when the end time is
    // earlier than the shift, on a date shared with the start, or more than
    // half a day from standard time.
    {"PYT4PYS3,M10.1.0/0,M3.4.0/0", 1048388399, 23, 22, 1},   // 23:59:59 PYS
    {"PYT4PYS3,M10.1.0/0,M3.4.0/0", 1048388400, 23, 22, 0},   // 23:00 PYT
    {"AAA5BBB4,M3.2.0,M11.1.0/0:30", 1067747399, 0, 2, 1},    // 00:29:59 BBB
    {"AAA5BBB4,M3.2.0,M11.1.0/0:30", 1067747400, 23, 1, 0},   // 23:30 AAA
    {"AAA3BBB2,J100/23,J100/1", 1049864400, 3, 9, 1},         // April 9
    {"AAA3BBB2,J100/23,J100/1", 1049943599, 0, 10, 1},        // 00:59:59 BBB
    {"AAA3BBB2,J100/23,J100/1", 1049943600, 0, 10, 0},        // 00:00 AAA
    {"AAA3BBB2,J100/23,J100/1", 1050026399, 22, 10, 0},       // 22:59:59 AAA
    {"AAA3BBB2,J100/23,J100/1", 1050026400, 0, 11, 1},        // 00:00 BBB
    {"PGX+7:21QBF-4,J20,32", 1043055000, 13, 20, 1},          // January 20
    {"PGX+7:21QBF-4,J20,32", 1044136799, 1, 2, 1},            // 01:59:59 QBF
    {"PGX+7:21QBF-4,J20,32", 1044136800, 14, 1, 0},           // 14:39 PGX
  };
  for (const Local &l : loc) {
    set_tz(l.tz);
    time_t t = l.t;
    struct tm *tm = localtime(&t);
    CHECK_EQ_INT(tm->tm_hour, l.hour);
    CHECK_EQ_INT(tm->tm_mday, l.mday);
    CHECK_EQ_INT(tm->tm_isdst, l.isdst);
  }
  set_tz("EST5EDT");
  tzset();
  CHECK_EQ_STR(m_tzstd.name, "EST");
  CHECK_EQ_STR(m_tzdst.name, "EDT");
  CHECK_EQ_INT(m_tzstd.offset, 18000);
  CHECK_EQ_INT(m_tzdst.offset, 14400);
  CHECK_EQ_INT(m_tzhasdst, 1);
  set_tz("EASTERN5");
  tzset();
  CHECK_EQ_STR(m_tzstd.name, "EAS");
  CHECK_EQ_INT(m_tzhasdst, 0);

  // Only the first 69 characters of TZ count: a long standard name pushes
  // the rule's day past the cut.
  {
    struct Cut { int name_len; int day; };
    static const Cut cuts[] = {{59, 100}, {60, 10}};  // 69 and 70 characters
    for (const Cut &c : cuts) {
      char tz[100];
      memset(tz, 'A', c.name_len);
      strcpy(tz + c.name_len, "5EDT4,J100");
      CHECK_EQ_INT((int)strlen(tz), c.name_len + 10);
      set_tz(tz);
      tzset();
      CHECK_EQ_STR(m_tzstd.name, "AAA");
      CHECK_EQ_INT(m_tzstd.offset, 18000);
      CHECK_EQ_INT(m_tzrules[0].kind, 0);
      CHECK_EQ_INT(m_tzrules[0].day, c.day);
    }
  }

  // Unusable strings fall back to the system's zone.
  {
    TIME_ZONE_INFORMATION tzi;
    GetTimeZoneInformation(&tzi);
    static const char *bad[] = {"EST5EDT,M3.2.0,M11.1.0", "5EST", "EST", "EST25", "EST5EDT4,M13.1.0",
                                "EST5EDT4,M3.2.0,M11.1.0x", ""};
    for (const char *b : bad) {
      set_tz(b);
      tzset();
      CHECK_EQ_INT(m_tzstd.offset, (tzi.Bias + tzi.StandardBias) * 60L);
    }
  }

  // Rule days.
  {
    m_tzrule r;
    CHECK(m_parsetzrule(",M4.1.0", &r) != nullptr);
    CHECK_EQ_INT(m_tzruletime(&r, 96), 828835200);    // 1996-04-07
    CHECK(m_parsetzrule(",M10.5.0/3", &r) != nullptr);
    CHECK_EQ_INT(r.time, 10800);
    CHECK_EQ_INT(m_tzruletime(&r, 96), 846374400);    // 1996-10-27
    CHECK(m_parsetzrule(",J60", &r) != nullptr);
    CHECK_EQ_INT(m_tzruletime(&r, 96), 825638400);    // March 1 in a leap year
    CHECK(m_parsetzrule(",59", &r) != nullptr);
    CHECK_EQ_INT(m_tzruletime(&r, 96), 825552000);    // February 29
    CHECK(m_parsetzrule(",J0", &r) == nullptr);
    CHECK(m_parsetzrule(",M0.1.0", &r) == nullptr);
    CHECK(m_parsetzrule(",M1.6.0", &r) == nullptr);
    CHECK(m_parsetzrule(",M1.1.7", &r) == nullptr);
  }

  // strftime.
  {
    set_tz("EST5EDT");
    char buf[128];
    time_t t = 0;
    struct tm tm = *gmtime(&t);
    CHECK_EQ_INT(strftime(buf, sizeof buf, "%c", &tm), 24);
    CHECK_EQ_STR(buf, "Thu Jan  1 00:00:00 1970");
    CHECK_EQ_INT(strftime(buf, 5, "%Y-%m", &tm), 0);
    CHECK_EQ_INT(strftime(buf, 8, "%Y-%m", &tm), 7);
    CHECK_EQ_STR(buf, "1970-01");
    strftime(buf, sizeof buf, "%q%%%", &tm);
    CHECK_EQ_STR(buf, "q%");
    strftime(buf, sizeof buf, "%A %B %j %D %R %T %u %w %y %C %I %p %n%t%Z", &tm);
    CHECK_EQ_STR(buf, "Thursday January 001 01/01/70 00:00 00:00:00 4 4 70 19 12 AM \n\tEST");
    t = 788918400;  // 1995-01-01, a Sunday
    tm = *gmtime(&t);
    strftime(buf, sizeof buf, "%U %W %V %u %Ec %Od", &tm);
    CHECK_EQ_STR(buf, "01 00 52 7 Sun Jan  1 00:00:00 1995 01");
    t = 820454400;  // 1996-01-01, a Monday
    tm = *gmtime(&t);
    strftime(buf, sizeof buf, "%U %W %V", &tm);
    CHECK_EQ_STR(buf, "00 01 01");
    // %V is the ISO 8601 week on every day from 1970 to 2037: the week of
    // that week's Thursday, counted in the Thursday's year.
    {
      int bad = 0;
      for (long day = 3; day < 24800; ++day) {   // from Sunday 1970-01-04
        time_t at = day * 86400;
        struct tm d = *gmtime(&at);
        time_t thu = (day - (d.tm_wday + 6) % 7 + 3) * 86400;
        int want = gmtime(&thu)->tm_yday / 7 + 1;
        char v[8];
        strftime(v, sizeof v, "%V", &d);
        bad += atoi(v) != want;
      }
      CHECK_EQ_INT(bad, 0);
    }
    t = 820454400;
    tm = *gmtime(&t);
    tm.tm_isdst = 1;
    strftime(buf, sizeof buf, "%Z", &tm);
    CHECK_EQ_STR(buf, "EDT");
    tm.tm_isdst = -1;
    tm.tm_wday = 9;
    tm.tm_mon = 12;
    CHECK_EQ_INT(strftime(buf, sizeof buf, "[%Z%a%b]", &tm), 2);
    tm.tm_hour = 13;
    strftime(buf, sizeof buf, "%I %p %r", &tm);
    CHECK_EQ_STR(buf, "01 PM 01:00:00 PM");

    // Fields far out of range are written as numbers, without overflow.
    struct tm big = {};
    big.tm_year = 0x7fffffff;
    big.tm_yday = 0x7fffffff;
    big.tm_mon = 0x7fffffff;
    big.tm_wday = -0x7fffffff - 1;
    big.tm_mday = -5;
    big.tm_hour = -1;
    big.tm_isdst = -1;
    CHECK_EQ_INT(strftime(buf, sizeof buf, "%Y|%C|%y|%j|%m|%d|%U", &big), 57);
    CHECK_EQ_STR(buf, "2147485547|21474855|47|2147483648|2147483648|-5|613566757");
    // Every prefix length: 0 until the whole result and its NUL fit.
    static const char whole[] = "Thursday 1970-01-01";
    t = 0;
    tm = *gmtime(&t);
    for (size_t max = 0; max <= sizeof whole + 1; ++max) {
      char small[32];
      memset(small, '#', sizeof small);
      size_t n = strftime(small, max, "%A %Y-%m-%d", &tm);
      CHECK_EQ_INT((int)n, max >= sizeof whole ? (int)sizeof whole - 1 : 0);
      CHECK(small[max] == '#');  // nothing written past max
      if (max >= sizeof whole) CHECK_EQ_STR(small, whole);
    }

    // A locale format that names itself stops instead of recursing for ever.
    strftime(buf, sizeof buf, "%c", &tm);  // the locale is loaded
    char *saved_fmt = m_lctime.d_t_fmt;
    m_lctime.d_t_fmt = (char *)"<%c>";
    size_t n = strftime(buf, sizeof buf, "%c", &tm);
    CHECK(n > 0 && n < 40);
    CHECK(buf[0] == '<' && buf[n - 1] == '>');
    m_lctime.d_t_fmt = saved_fmt;
  }
  return CHECK_DONE();
}
