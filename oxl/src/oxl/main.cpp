// oxl: runs a pattern-action program over files and standard input.
#include <oxl/engine.h>
#include <locale.h>
#include <stdlib.h>
#include <zeb/msg.h>

// Keeps LC_NUMERIC at "C" through parsing, then switches to the user's locale for the run. Without
// -f the first operand is the program text, and ARGV gets the rest.
int main(int argc, char **argv) {
  m_progname = argv[0];
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
  init_symbols(1);
  int next;
  int have_f = parse_options(argc, argv, &next, 0, nullptr, nullptr, nullptr);
  if (!have_f) {
    if (next >= argc) return usage_text(0);
    lex_set_program(argv[next++]);
  }
  build_argv(argc, argv, next);
  parse_or_die();
  engine_locale_after_parse();
  run_program();
}
