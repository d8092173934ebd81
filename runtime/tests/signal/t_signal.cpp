// Signals inside the process: the set functions, sigaction and signal,
// delivery order, blocking and the handler's mask.
#include <errno.h>
#include <signal.h>
#include <zeb/signal.h>
#include "check.h"
#include "signal/signal_int.h"

static int log[64], nlog;
static sigset_t seenmask;
static void rec(int sig) {
  if (nlog < 64) log[nlog++] = sig;
}
// Handler of signal 3: raises 4 (blocked by its mask) and 6 (not blocked).
static void three(int sig) {
  seenmask = m_sigblocked;
  rec(sig);
  raise(4);
  raise(6);
  rec(-sig);
}

static void logis(const int *want, int n, int line) {
  if (nlog != n) check::fail_int(__FILE__, line, "number delivered", nlog, n);
  for (int i = 0; i < n && i < nlog; ++i)
    if (log[i] != want[i]) check::fail_int(__FILE__, line, "delivery order", log[i], want[i]);
  nlog = 0;
}
#define LOG(...)                                          \
  do {                                                    \
    static const int w[] = {__VA_ARGS__};                 \
    logis(w, sizeof w / sizeof w[0], __LINE__);           \
  } while (0)

static void sets() {
  sigset_t s = 123;
  CHECK_EQ_INT(sigemptyset(&s), 0);
  CHECK_EQ_INT(s, 0);
  CHECK_EQ_INT(sigfillset(&s), 0);
  CHECK_EQ_INT(s, 0xFFFFFFFFUL);
  sigemptyset(&s);
  CHECK_EQ_INT(sigaddset(&s, 2), 0);
  CHECK_EQ_INT(sigaddset(&s, 31), 0);
  CHECK_EQ_INT(s, 0x80000004UL);
  CHECK_EQ_INT(sigismember(&s, 2), 1);
  CHECK_EQ_INT(sigismember(&s, 3), 0);
  CHECK_EQ_INT(sigdelset(&s, 2), 0);
  CHECK_EQ_INT(sigismember(&s, 2), 0);
  CHECK_EQ_INT(sigaddset(&s, 32), 0);   // the bit of signal 0
  CHECK_EQ_INT(sigismember(&s, 0), 1);
  const int badsigs[] = {33, 100, -1};
  for (int bad : badsigs) {
    errno = 0;
    CHECK_EQ_INT(sigaddset(&s, bad), -1);
    CHECK_EQ_INT(errno, EINVAL);
    errno = 0;
    CHECK_EQ_INT(sigdelset(&s, bad), -1);
    CHECK_EQ_INT(errno, EINVAL);
    errno = 0;
    CHECK_EQ_INT(sigismember(&s, bad), -1);
    CHECK_EQ_INT(errno, EINVAL);
  }
}

static void dispositions() {
  struct sigaction a = {rec, 0x30, 7}, o = {SIG_IGN, 1, 1};
  CHECK_EQ_INT(sigaction(SIGUSR1, &a, &o), 0);
  CHECK(o.sa_handler == SIG_DFL);   // all SIG_DFL at start
  CHECK_EQ_INT(sigaction(SIGUSR1, 0, &o), 0);
  CHECK(o.sa_handler == rec);
  CHECK_EQ_INT(o.sa_mask, 0x30);
  CHECK_EQ_INT(o.sa_flags, 7);
  errno = 0;
  CHECK_EQ_INT(sigaction(33, &a, &o), -1);
  CHECK_EQ_INT(errno, EINVAL);
  CHECK_EQ_INT(sigaction(32, 0, &o), 0);

  CHECK(signal(SIGUSR1, SIG_IGN) == rec);
  CHECK(signal(SIGUSR1, rec) == SIG_IGN);
  sigaction(SIGUSR1, 0, &o);
  CHECK_EQ_INT(o.sa_mask, 0);   // signal: empty mask, flags 0
  CHECK_EQ_INT(o.sa_flags, 0);
  errno = 0;
  CHECK(signal(33, rec) == SIG_ERR);
  CHECK_EQ_INT(errno, EINVAL);
  errno = 0;
  CHECK_EQ_INT(raise(33), -1);
  CHECK_EQ_INT(errno, EINVAL);

  // Ignored signals are dropped; handlers stay installed after they run.
  signal(SIGPIPE, SIG_IGN);
  CHECK_EQ_INT(raise(SIGPIPE), 0);
  CHECK_EQ_INT(m_sigpending, 0);
  CHECK_EQ_INT(raise(SIGUSR1), 0);
  CHECK_EQ_INT(raise(SIGUSR1), 0);
  LOG(SIGUSR1, SIGUSR1);
  signal(0, rec);
  raise(32);   // shares signal 0's bit and is delivered as 0
  LOG(0);
}

static void blocking() {
  const int sigs[] = {2, 5, 16, 20, 31, 1};
  for (int s : sigs) signal(s, rec);
  sigset_t b, old;
  sigemptyset(&b);
  sigaddset(&b, 2);
  sigaddset(&b, 5);
  sigaddset(&b, 16);
  sigaddset(&b, 31);
  CHECK_EQ_INT(sigprocmask(SIG_BLOCK, &b, &old), 0);
  CHECK_EQ_INT(old, 0);
  raise(16);
  raise(5);
  raise(31);
  raise(2);
  raise(2);
  LOG();   // all held
  CHECK_EQ_INT(m_sigpending, b);
  // Unblocking delivers nothing by itself; the next raise delivers all, in
  // signal order, each once.
  CHECK_EQ_INT(sigprocmask(SIG_UNBLOCK, &b, &old), 0);
  CHECK_EQ_INT(old, b);
  LOG();
  raise(20);
  LOG(2, 5, 16, 20, 31);
  CHECK_EQ_INT(m_sigpending, 0);

  // Partly unblocked: only those go; the others wait.
  sigprocmask(SIG_SETMASK, &b, 0);
  raise(5);
  raise(31);
  sigset_t one = 1UL << 31;
  sigprocmask(SIG_UNBLOCK, &one, 0);
  raise(1);
  LOG(1, 31);
  sigset_t none = 0;
  sigprocmask(SIG_SETMASK, &none, 0);
  raise(20);
  LOG(5, 20);

  // Signal 9 is never blocked; a bad how changes nothing.
  sigset_t all;
  sigfillset(&all);
  CHECK_EQ_INT(sigprocmask(SIG_BLOCK, &all, 0), 0);
  CHECK_EQ_INT(m_sigblocked, 0xFFFFFFFFUL & ~(1UL << 9));
  sigset_t nine = 1UL << 9;
  CHECK_EQ_INT(sigprocmask(SIG_SETMASK, &nine, &old), 0);
  CHECK_EQ_INT(old, 0xFFFFFFFFUL & ~(1UL << 9));
  CHECK_EQ_INT(m_sigblocked, 0);
  sigprocmask(SIG_SETMASK, &b, 0);
  errno = 0;
  CHECK_EQ_INT(sigprocmask(3, &none, &old), -1);
  CHECK_EQ_INT(errno, EINVAL);
  CHECK_EQ_INT(old, b);
  CHECK_EQ_INT(m_sigblocked, b);
  CHECK_EQ_INT(sigprocmask(SIG_SETMASK, 0, &old), 0);   // NULL set: only reads
  CHECK_EQ_INT(m_sigblocked, b);
  sigprocmask(SIG_SETMASK, &none, 0);
}

static void handler_mask() {
  struct sigaction a = {three, 1UL << 4, 0};
  sigaction(3, &a, 0);
  signal(4, rec);
  signal(6, rec);
  sigset_t b = 1UL << 7;
  sigprocmask(SIG_SETMASK, &b, 0);
  raise(3);
  // 6 runs inside the handler; 4 waits for the handler's mask to go, then
  // runs in the same delivery.
  LOG(3, 6, -3, 4);
  CHECK_EQ_INT(seenmask, 1UL << 4);
  CHECK_EQ_INT(m_sigblocked, 1UL << 7);
  sigset_t none = 0;
  sigprocmask(SIG_SETMASK, &none, 0);
}

static void catchint() {
  signal(SIGINT, SIG_IGN);
  CHECK_EQ_INT(m_catchint(rec), 1);
  CHECK(signal(SIGINT, SIG_IGN) == SIG_IGN);
  signal(SIGINT, SIG_DFL);
  CHECK_EQ_INT(m_catchint(rec), 0);
  raise(SIGINT);
  LOG(SIGINT);
}

int main() {
  sets();
  dispositions();
  blocking();
  handler_mask();
  catchint();
  return CHECK_DONE();
}
