// flagsep: splits a script's arguments by an option description, the way
// the run-time library's option parser does, and prints them in one form a
// script can loop over:
//   flagsep [-c cmdname] optiondesc [argument ...]
// writes " -x" for each option, " -x value" for one with a value, then " --"
// and " operand" for each operand, and a newline. The form cannot tell an
// option "-" from the end marker, nor show values with blanks or empty
// values apart; scripts read it as it stands.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>
#include <systools/output.h>

namespace {
[[noreturn]] void usage() {
  fputs(m_strmsg("524##Usage: flagsep -c cmdname optiondesc argument ...\n"), stderr);
  exit(1);
}
}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_MESSAGES, "");
  char *cmdname = argv[0];
  int c;
  while ((c = flagsep(argc, argv, "c:")) != -1) {
    if (c == 'c')
      cmdname = optarg;
    else
      usage();
  }
  if (optind >= argc) usage();
  // The parser sees cmdname, optiondesc, arguments: the slot before
  // optiondesc holds the command name for its messages.
  int first = optind - 1;
  char **v = argv + first;
  int n = argc - first;
  v[0] = cmdname;
  const char *desc = v[1];
  m_flagsepstate st = {0, 2, 1, 0, 0};
  int status = 0;
  while ((c = m_flagsep(n, v, desc, &st)) != -1) {
    if (c == '?') {
      status = 1;
      continue;
    }
    printf(" -%c", c);
    if (st.optarg) printf(" %s", st.optarg);
  }
  fputs(" --", stdout);
  for (int i = st.optind; i < n; ++i) printf(" %s", v[i]);
  putchar('\n');
  if (!output_done()) status = 1;
  return status;
}
