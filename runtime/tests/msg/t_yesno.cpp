// m_yesno in the POSIX locale: "^[yY]" is yes, "^[nN]" no.
#include <zeb/msg.h>
#include "check.h"

int main() {
  struct { const char *answer; int want; } cases[] = {
      {"Yes", 1}, {"y", 1}, {"yx", 1}, {"nope", 0}, {"N", 0}, {"no", 0},
      {"x", -1},  {"", -1}, {" yes", -1}, {"oui", -1}, {"\xff", -1},
  };
  for (int round = 0; round < 2; round++)
    for (auto &c : cases) CHECK_EQ_INT(m_yesno(c.answer), c.want);
  return CHECK_DONE();
}
