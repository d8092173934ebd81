// m_yesno: answers tested against the LC_MESSAGES yes and no expressions,
// compiled once.
#include <locale.h>
#include <regex.h>
#include <zeb/locale.h>
#include <zeb/msg.h>

namespace {
regex_t yes, no;
bool yesok, nook, ready;
}  // namespace

// Gives 1 for yes, 0 for no and -1 for a null or unmatched answer. Yes is tested first, so it wins
// when both expressions match. An expression that failed to compile is skipped.
extern "C" int m_yesno(const char *answer) {
  if (!ready) {
    if (m_lctab[LC_MESSAGES].changed) m_loadlocale(LC_MESSAGES);
    const char *y = m_lcmessages.yesexpr, *n = m_lcmessages.noexpr;
    yesok = regcomp(&yes, y ? y : "^[yY]", REG_NOSUB) == 0;
    nook = regcomp(&no, n ? n : "^[nN]", REG_NOSUB) == 0;
    ready = true;
  }
  if (!answer) return -1;
  if (yesok && regexec(&yes, answer, 0, 0, 0) == 0) return 1;
  if (nook && regexec(&no, answer, 0, 0, 0) == 0) return 0;
  return -1;
}
