// localeconv: the LC_NUMERIC and LC_MONETARY records, loaded when changed.
#include <zeb/locale.h>
#include "locale_int.h"

extern "C" struct lconv *localeconv(void) {
  static const int cats[] = {LC_NUMERIC, LC_MONETARY, LC_MESSAGES};
  for (int c : cats)
    if (m_lctab[c].changed) m_loadlocale(c);
  return &m_lconv;
}
