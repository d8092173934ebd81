// Internal declarations shared between the runtime's areas.
#ifndef ZEB_RT_H
#define ZEB_RT_H
#include <stdarg.h>
#include <stdio.h>

extern "C" {

// The formatting engine this program links (vfprintf or m_vfprintf_nofloat),
// set by the engine choice object.
extern int (*const m_vfengine)(FILE *fp, const char *fmt, va_list ap);
// The error routine behind m_error (m_errmsg or m_errmsg_noexit), set by the
// error-routine choice object.
extern int (*const m_errfunc)(const char *msg, va_list ap);
int m_errmsg(const char *msg, va_list ap);
int m_errmsg_noexit(const char *msg, va_list ap);

// Exit hooks that exit() calls in order: the atexit runner (set by the first
// atexit) and the stream closer (set by the first stream use).
extern void (*m_exit_atexit)(void);
extern void (*m_exit_streams)(void);

__attribute__((noreturn)) void m_startfail(const char *text);
}
#endif
