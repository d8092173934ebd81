// m_yesno with the de_DE locale's LC_MESSAGES file: "^[jJ]" is yes.
#include <locale.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "check.h"

int main() {
  static char *env[] = {(char *)"ROOTDIR=msg/root", 0};
  environ = env;
  CHECK(setlocale(LC_MESSAGES, "de_DE") != 0);
  struct { const char *answer; int want; } cases[] = {
      {"Ja", 1}, {"j", 1}, {"nein", 0}, {"N", 0}, {"yes", -1}, {"", -1},
  };
  for (auto &c : cases) CHECK_EQ_INT(m_yesno(c.answer), c.want);
  return CHECK_DONE();
}
