// The LC_TIME strings as strftime reads them: 44 pointers in the locale's
// time record, in this order.
#ifndef ZEB_LCTIME_H
#define ZEB_LCTIME_H
enum {
  LCT_D_T_FMT = 0, LCT_D_FMT = 1, LCT_T_FMT = 2, LCT_T_FMT_AMPM = 3,
  LCT_AM = 4, LCT_PM = 5, LCT_ABDAY = 6, LCT_DAY = 13, LCT_ABMON = 20, LCT_MON = 32
};
// The current locale's string i, loading LC_TIME first when it changed.
const char *m_lctimestr(int i);
#endif
