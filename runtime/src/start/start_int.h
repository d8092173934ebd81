// Private declarations of start-up and exit.
#ifndef ZEB_START_INT_H
#define ZEB_START_INT_H

extern "C" {
// Exit hooks that exit() calls in order: the atexit runner (set by the first
// atexit) and the stream closer (set by the first stream use).
extern void (*m_exit_atexit)(void);
extern void (*m_exit_streams)(void);
// The atexit runner that the first atexit installs as m_exit_atexit.
void m_atexitrun(void);
// Reports a start-up failure and ends the program with status 127.
__attribute__((noreturn)) void m_startfail(const char *text);
}
#endif
