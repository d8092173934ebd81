// The LC_TIME strings for strftime, loaded on first use after a change.
#include <locale.h>
#include <zeb/locale.h>
#include "locale_int.h"

const char *m_lctimestr(int i) {
  if (m_lctab[LC_TIME].changed) m_loadlocale(LC_TIME);
  if (i < 0 || i >= 44) return "";
  const char *s = ((char *const *)(void *)&m_lctime)[i];
  return s ? s : "";
}
