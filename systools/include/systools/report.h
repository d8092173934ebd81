/* A report of a failed Win32 call through the program's error routine, with
   the system's text of the call's error, unless the program was told to be
   quiet. */
#ifndef SYSTOOLS_REPORT_H
#define SYSTOOLS_REPORT_H
#include <zeb/fd.h>
#include <zeb/msg.h>

static inline void report_failure(bool quiet, const char *msg) {
  if (quiet) return;
  m_maperr();
  m_error(msg);
}

#endif
