// Private declarations of the signal area.
#ifndef ZEB_SIGNAL_INT_H
#define ZEB_SIGNAL_INT_H
#include <zeb/signal.h>

extern "C" {
// Signals raised and not yet delivered, and the signals held back.
extern sigset_t m_sigpending;
extern sigset_t m_sigblocked;
// The console control handler (Ctrl-C and Ctrl-Break become SIGINT).
int __stdcall m_ctrlhandler(unsigned long event);
// Event set on every delivery when a program creates it (none does).
extern void *m_conwake;
// Set by the console control handler on Ctrl-C or Ctrl-Break; read() clears
// it before each ReadFile and fails with EINTR when it is set afterwards.
extern volatile int m_interrupted;
}
#endif
