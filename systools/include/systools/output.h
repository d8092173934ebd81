/* The end of a program's output: whether standard output took everything
   written to it. A failure is reported as "write error on standard output"
   with the system's text (after "who: " when the program's reports carry a
   fixed name of their own rather than the library's prefix). */
#ifndef SYSTOOLS_OUTPUT_H
#define SYSTOOLS_OUTPUT_H
#include <errno.h>
#include <stdio.h>
#include <zeb/msg.h>

static inline bool output_done(const char *who = 0) {
  if (fflush(stdout) == 0 && !ferror(stdout)) return true;
  int e = errno;
  if (who) fprintf(stderr, "%s: ", who);
  errno = e;
  m_warn("%s", m_strmsg("4##write error on standard output"));
  return false;
}

#endif
