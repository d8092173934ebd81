// waitpid, wait and times: collecting children and their times.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/win32.h>
#include "proc_int.h"

namespace {

// Win32 exit or exception code -> wait status: an exception ends the child
// as the signal it stands for; 256-511 already are signal statuses.
int wait_status(DWORD code) {
  if (code & 0x80000000UL) {
    switch (code) {
      case STATUS_ACCESS_VIOLATION: case STATUS_ARRAY_BOUNDS_EXCEEDED:
      case STATUS_INTEGER_DIVIDE_BY_ZERO: case STATUS_INTEGER_OVERFLOW: case STATUS_STACK_OVERFLOW:
        return SIGSEGV;
      case STATUS_ILLEGAL_INSTRUCTION: case STATUS_PRIVILEGED_INSTRUCTION:
        return SIGILL;
      case STATUS_SINGLE_STEP:
        return SIGTRAP;
      case STATUS_CONTROL_C_EXIT:
        return SIGINT;
      default:
        if (code >= STATUS_FLOAT_DENORMAL_OPERAND && code <= STATUS_FLOAT_UNDERFLOW) return SIGFPE;
        return SIGABRT;
    }
  }
  if (code >= 256 && code <= 511) return (int)code;
  return (int)(code << 8);
}

unsigned long long hundredths(const FILETIME &ft) {
  return (((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 100000;
}

bool matches(const m_child *c, int pid) { return pid == -1 || c->pid == pid; }

int report(m_child *c, int *status) {
  if (status) *status = wait_status(c->exitcode);
  int pid = c->pid;
  for (m_child **p = &m_children; *p; p = &(*p)->next)
    if (*p == c) {
      *p = c->next;
      break;
    }
  --m_nchildren;
  free(c);
  return pid;
}

}  // namespace

extern "C" pid_t waitpid(pid_t pid, int *status, int options) {
  for (;;) {
    for (m_child *c = m_children; c; c = c->next)
      if (c->reaped && matches(c, pid)) return report(c, status);
    // Wait for any child not yet reaped. A wait takes at most 64 handles, so
    // with more children the groups of 64 are polled in turn, blocking a
    // little on each.
    HANDLE handles[64];
    m_child *owners[64];
    m_child *c = nullptr;
    bool groups = false;
    for (m_child *from = m_children;;) {
      DWORD n = 0;
      m_child *k = from;
      for (; k && n < 64; k = k->next)
        if (!k->reaped) {
          handles[n] = k->process;
          owners[n++] = k;
        }
      while (k && k->reaped) k = k->next;
      if (k) groups = true;
      // With no children at all the wait fails, and its error is the result.
      DWORD wait = (options & WNOHANG) ? 0 : groups ? 20 : INFINITE;
      DWORD r = WaitForMultipleObjects(n, handles, FALSE, wait);
      if (r < n) {
        c = owners[r];
        break;
      }
      if (r != WAIT_TIMEOUT) return m_maperr();
      if (k) from = k;
      else if (!groups || (options & WNOHANG)) return 0;
      else from = m_children;
    }
    c->reaped = 1;
    GetExitCodeProcess(c->process, &c->exitcode);
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(c->process, &created, &exited, &kernel, &user)) {
      m_childutime += hundredths(user);
      m_childstime += hundredths(kernel);
    }
    CloseHandle(c->process);
    c->process = nullptr;
    if (matches(c, pid)) return report(c, status);
  }
}

extern "C" pid_t wait(int *status) { return waitpid(-1, status, 0); }

static DWORD times_base;

extern "C" clock_t times(struct tms *t) {
  if (!t) {
    times_base = GetTickCount();
    return -1;
  }
  FILETIME created, exited, kernel, user;
  unsigned long long u = 0, s = 0;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    u = hundredths(user);
    s = hundredths(kernel);
  }
  auto fit = [](unsigned long long v) -> clock_t { return v > 0x7fffffffULL ? -1 : (clock_t)v; };
  t->tms_utime = fit(u);
  t->tms_stime = fit(s);
  t->tms_cutime = fit(m_childutime);
  t->tms_cstime = fit(m_childstime);
  return (clock_t)((GetTickCount() - times_base + 5) / 10);
}
