// Signals emulated inside the process: dispositions, the pending set and the
// blocked mask, delivery on raise and on console control events.
#include <errno.h>
#include <signal.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/win32.h>
#include "signal_int.h"

sigset_t m_sigpending;
sigset_t m_sigblocked;
void *m_conwake;
volatile int m_interrupted;

namespace {
struct sigaction table[NSIG];
bool ctrlinstalled;

inline sigset_t bit(int sig) { return 1UL << (sig & 31); }
}  // namespace

extern "C" void m_sigdeliver(void) {
  if (m_conwake) SetEvent(m_conwake);
  while (m_sigpending & ~m_sigblocked) {
    for (int i = 0; i < NSIG; ++i) {
      sigset_t b = bit(i);
      if (!(m_sigpending & b) || (m_sigblocked & b)) continue;
      m_sigpending &= ~b;
      m_sighandler h = table[i].sa_handler;
      if (h == SIG_IGN) continue;
      if (h == SIG_DFL) m_sigexit(i);
      sigset_t saved = m_sigblocked;
      m_sigblocked = table[i].sa_mask;
      h(i);
      m_sigblocked = saved;
    }
  }
}

namespace {
typedef BOOL(WINAPI *CancelIoExFn)(HANDLE, LPOVERLAPPED);

// Ends a console read that is still waiting, so that read() sees the
// interrupted flag (some consoles leave the read pending after Ctrl-C). Only
// descriptors on console input are touched; no other I/O is cut short.
void cancel_console_reads() {
  static CancelIoExFn cancel;
  static bool looked;
  if (!looked) {
    HMODULE k = GetModuleHandleA("kernel32.dll");
    if (k) cancel = (CancelIoExFn)(void *)GetProcAddress(k, "CancelIoEx");
    looked = true;
  }
  if (!cancel || !m_fdtab) return;
  for (int fd = 0; fd < m_fdcount; ++fd) {
    HANDLE h = m_fdtab[fd];
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!h || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_CHAR) continue;
    // A console handle that is no screen buffer is console input.
    if (!GetConsoleMode(h, &mode) || GetConsoleScreenBufferInfo(h, &info)) continue;
    cancel(h, 0);
  }
}
}  // namespace

extern "C" int __stdcall m_ctrlhandler(unsigned long event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  m_interrupted = 1;
  if (table[SIGINT].sa_handler != SIG_IGN) m_sigpending |= bit(SIGINT);
  m_sigdeliver();
  cancel_console_reads();
  return TRUE;
}

extern "C" int sigaction(int sig, const struct sigaction *act, struct sigaction *oact) {
  if (!ctrlinstalled) {
    ctrlinstalled = true;
    if (!(m_fdtab && m_fdcount > 0 && m_fdtab[0] == INVALID_HANDLE_VALUE))
      SetConsoleCtrlHandler((PHANDLER_ROUTINE)m_ctrlhandler, TRUE);
  }
  if (sig < 0 || sig >= NSIG) {
    errno = EINVAL;
    return -1;
  }
  if (oact) *oact = table[sig];
  if (act) table[sig] = *act;
  return 0;
}

extern "C" m_sighandler signal(int sig, m_sighandler handler) {
  struct sigaction a, old;
  a.sa_handler = handler;
  a.sa_mask = 0;
  a.sa_flags = 0;
  if (sigaction(sig, &a, &old) < 0) return SIG_ERR;
  return old.sa_handler;
}

extern "C" int raise(int sig) {
  if (sig < 0 || sig >= NSIG) {
    errno = EINVAL;
    return -1;
  }
  m_sigpending |= bit(sig);
  m_sigdeliver();
  return 0;
}

extern "C" int sigprocmask(int how, const sigset_t *set, sigset_t *oset) {
  if (oset) *oset = m_sigblocked;
  if (!set) return 0;
  sigset_t m;
  switch (how) {
  case SIG_BLOCK: m = m_sigblocked | *set; break;
  case SIG_UNBLOCK: m = m_sigblocked & ~*set; break;
  case SIG_SETMASK: m = *set; break;
  default: errno = EINVAL; return -1;
  }
  m_sigblocked = m & ~bit(SIGKILL);
  return 0;
}

extern "C" int m_catchint(m_sighandler fn) {
  if (signal(SIGINT, SIG_IGN) == SIG_IGN) return 1;
  return signal(SIGINT, fn) == SIG_ERR ? -1 : 0;
}

extern "C" void m_sigexit(int sig) { _exit(256 + sig); }
