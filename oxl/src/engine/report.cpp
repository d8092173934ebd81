// The engine's error printer: every fatal error goes through it.
#include <oxl/engine.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>

// Prints a fatal message to stderr and ends the process with status 1, the running flag choosing
// between a run-time position (node line and phase) and a source position followed by the lexer's
// context.
Cell *current_node;
int phase;
int report_context = 1;

void report_error(int kind, const char *msg, va_list ap) {
  // Taken before any other call, since the output below may change errno before strerror gets it.
  int saved = errno;
  write_pending_output();
  fprintf(stderr, "%s: ", m_progname ? m_progname : "");
  if (running) {
    fprintf(stderr, m_strmsg("24##line %u ("), current_node ? current_node->line : 0u);
    // run_program sets phase to 0 while records are read, so main rules report NR instead of a
    // phase name.
    if (phase == BEGIN) fprintf(stderr, "%s): ", "BEGIN");
    else if (phase == END) fprintf(stderr, "%s): ", "END");
    else fprintf(stderr, "NR=%lu): ", (unsigned long)cell_int(v_NR));
  } else if (lex_line != 0) {
    fprintf(stderr, m_strmsg("25##file \"%s\": "), lex_source_name);
    fprintf(stderr, m_strmsg("26##line %u: "), lex_line);
  }
  vfprintf(stderr, m_strmsg(msg), ap);
  if (kind == 1) fprintf(stderr, ": %s", strerror(saved));
  if (!running && report_context) {
    char ctx[600];
    lex_context(ctx, sizeof ctx);
    fprintf(stderr, m_strmsg("27##  Context is:%s"), "\n>>>\t");
    fputs(ctx, stderr);
    fputs("\t<<<", stderr);
  }
  fputc('\n', stderr);
  exit(1);
}

void fatal(const char *msg, ...) {
  va_list ap;
  va_start(ap, msg);
  report_error(0, msg, ap);
}

void fatal_sys(const char *msg, ...) {
  va_list ap;
  va_start(ap, msg);
  report_error(1, msg, ap);
}

void internal_tree_error(const char *where) {
  fatal("3922##internal execution tree error at \"%S\"", where);
}
