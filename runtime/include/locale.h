#ifndef _ZEB_LOCALE_H
#define _ZEB_LOCALE_H
#include <stddef.h>
/* Locales: the built-in "POSIX" (also "C") locale and binary category files
   under the root directory's /etc/nls/locale. */
#ifdef __cplusplus
extern "C" {
#endif

#define LC_CTYPE    0
#define LC_COLLATE  1
#define LC_TIME     2
#define LC_NUMERIC  3
#define LC_MONETARY 4
#define LC_MESSAGES 5
#define LC_ALL      6
#define LC_LOCDEF   7

/* The LC_NUMERIC record followed by the LC_MONETARY record. */
struct lconv {
  char *decimal_point;
  char *thousands_sep;
  char *grouping;
  char *int_curr_symbol;
  char *currency_symbol;
  char *mon_decimal_point;
  char *mon_thousands_sep;
  char *mon_grouping;
  char *positive_sign;
  char *negative_sign;
  char int_frac_digits;
  char frac_digits;
  char p_cs_precedes;
  char p_sep_by_space;
  char n_cs_precedes;
  char n_sep_by_space;
  char p_sign_posn;
  char n_sign_posn;
};

char *setlocale(int category, const char *name);
struct lconv *localeconv(void);


#ifdef __cplusplus
}
#endif
#endif
