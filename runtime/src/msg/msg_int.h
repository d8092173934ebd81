// Message area: helpers shared by its files.
#ifndef ZEB_MSG_INT_H
#define ZEB_MSG_INT_H
#include <stdarg.h>

// Writes one report of an error routine to standard error and gives back the
// errno it found (errno itself is restored).
int m_errout(const char *msg, va_list ap);
#endif
