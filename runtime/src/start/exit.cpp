// The ways out: exit, atexit, _exit, abort and the start-up failure report.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/slots.h>
#include <zeb/win32.h>
#include "start_int.h"

extern "C" {
void (*m_exit_atexit)(void);
void (*m_exit_streams)(void);

namespace {
constexpr int NATEXIT = 32;
void (*atexit_list[NATEXIT])(void);
int atexit_top = NATEXIT;   // index of the most recent entry; NATEXIT when empty
}

// Runs the list from the most recent entry; each is taken off before it is
// called, so one registered meanwhile runs too and none runs twice.
void m_atexitrun(void) {
  while (atexit_top < NATEXIT) {
    void (*fn)(void) = atexit_list[atexit_top];
    atexit_list[atexit_top++] = 0;
    if (fn) fn();
  }
}

int atexit(void (*fn)(void)) {
  m_exit_atexit = m_atexitrun;
  if (atexit_top == 0) return -1;
  atexit_list[--atexit_top] = fn;
  return 0;
}

void exit(int status) {
  if (m_exit_atexit) m_exit_atexit();
  if (m_exit_streams) m_exit_streams();
  _exit(status & 0xff);
}

void _exit(int status) {
  m_exithook(status);
  ExitProcess((unsigned)status);
  for (;;) {
  }
}

void abort(void) {
  write(2, "ABORT\r\n", 7);
  _exit(-1);
}

void m_startfail(const char *text) {
  write(2, text, strlen(text));
  write(2, "\r\n", 2);
  _exit(127);
}
}
