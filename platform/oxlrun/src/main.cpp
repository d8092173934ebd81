// oxlrun: the run-time prototype of oxlc's bound programs. A bound program
// is a copy of this executable with the parsed program after its image; it
// runs that program with its arguments as the operands, as oxl would.
#include "load.h"
#include <locale.h>
#include <zeb/msg.h>

int main(int argc, char **argv) {
  m_progname = argv[0];
  setlocale(LC_ALL, "");
  // numbers in the program's data are written with "."
  setlocale(LC_NUMERIC, "C");
  init_symbols(1);
  report_context = 0;  // there is no program text to show
  load_program(argc, argv);
  engine_locale_after_parse();
  run_program();
}
