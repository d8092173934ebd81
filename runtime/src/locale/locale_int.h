// Locale area: the built-in tables and the loader's helpers.
#ifndef ZEB_LOCALE_INT_H
#define ZEB_LOCALE_INT_H
#include <locale.h>
#include <zeb/path.h>

extern "C" {
extern const unsigned short m_posix_ctype[257];
extern const unsigned char m_posix_caseswap[256];
extern struct lconv m_lconv;
// End of the loaded collate pool (for bounds on the expansion table).
extern const char *m_collend;
// The built-in locale's name; every category starts with it. Names other
// than this array are heap copies.
extern char m_posixname[];
}

// Puts the built-in values back into a category's records and frees its pools.
void m_lcbuiltin(int category);
// Whether name is "POSIX" or "C".
inline bool m_isposix(const char *name) {
  return name && ((name[0] == 'C' && name[1] == 0) ||
                  (name[0] == 'P' && name[1] == 'O' && name[2] == 'S' && name[3] == 'I' &&
                   name[4] == 'X' && name[5] == 0));
}
// The path of a file in the directory of locale locname: heap string, or
// NULL without memory.
char *m_lcfile(const char *locname, const char *file);

// The LC_TIME strings as strftime reads them: 44 pointers in the locale's
// time record, in this order.
enum {
  LCT_D_T_FMT = 0, LCT_D_FMT = 1, LCT_T_FMT = 2, LCT_T_FMT_AMPM = 3,
  LCT_AM = 4, LCT_PM = 5, LCT_ABDAY = 6, LCT_DAY = 13, LCT_ABMON = 20, LCT_MON = 32
};
// The current locale's string i, loading LC_TIME first when it changed.
const char *m_lctimestr(int i);
#endif
