/* Signals: the library's own calls. */
#ifndef _ZEB_OWN_SIGNAL_H
#define _ZEB_OWN_SIGNAL_H
#include <signal.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Delivers every pending signal that is not blocked. */
void m_sigdeliver(void);
/* SIGINT to fn, unless it is ignored already (then 1). */
int m_catchint(m_sighandler fn);
/* Ends the process as a signal's default action does: status 256 + sig. */
__attribute__((noreturn)) void m_sigexit(int sig);

#ifdef __cplusplus
}
#endif
#endif
