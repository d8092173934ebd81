/*
 * Edits signal sets kept as one word, with signal sig at bit sig & 31. The calls that take a
 * signal number check its range first, so a failure with EINVAL leaves the set unchanged.
 */
#include <errno.h>
#include <signal.h>

extern "C" int sigemptyset(sigset_t *s) {
  *s = 0;
  return 0;
}

extern "C" int sigfillset(sigset_t *s) {
  *s = 0xFFFFFFFFUL;
  return 0;
}

extern "C" int sigaddset(sigset_t *s, int sig) {
  if (sig < 0 || sig >= NSIG) {
    errno = EINVAL;
    return -1;
  }
  *s |= 1UL << (sig & 31);
  return 0;
}

extern "C" int sigdelset(sigset_t *s, int sig) {
  if (sig < 0 || sig >= NSIG) {
    errno = EINVAL;
    return -1;
  }
  *s &= ~(1UL << (sig & 31));
  return 0;
}

extern "C" int sigismember(const sigset_t *s, int sig) {
  if (sig < 0 || sig >= NSIG) {
    errno = EINVAL;
    return -1;
  }
  return (*s >> (sig & 31)) & 1;
}
