#ifndef _ZEB_SIGNAL_H
#define _ZEB_SIGNAL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Signals emulated inside the process: 33 dispositions, 0 to 32. A set is one
   32-bit word; signal n is bit (n & 31), so 32 shares the bit of 0. */
typedef unsigned long sigset_t;
typedef void (*m_sighandler)(int);

struct sigaction {
  m_sighandler sa_handler;
  sigset_t sa_mask;     /* the blocked mask while the handler runs */
  int sa_flags;         /* kept, never read */
};

#define SIG_DFL ((m_sighandler)0)
#define SIG_IGN ((m_sighandler)1)
#define SIG_ERR ((m_sighandler)-1)

#define SIG_BLOCK   0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2

#define NSIG 33

#define SIGHUP     1
#define SIGINT     2
#define SIGQUIT    3
#define SIGILL     4
#define SIGTRAP    5
#define SIGABRT    6
#define SIGEMT     7
#define SIGFPE     8
#define SIGKILL    9
#define SIGBUS    10
#define SIGSEGV   11
#define SIGSYS    12
#define SIGPIPE   13
#define SIGALRM   14
#define SIGTERM   15
#define SIGUSR1   16
#define SIGUSR2   17
#define SIGCHLD   18
#define SIGPWR    19
#define SIGWINCH  20
#define SIGURG    21
#define SIGPOLL   22
#define SIGSTOP   23
#define SIGTSTP   24
#define SIGCONT   25
#define SIGTTIN   26
#define SIGTTOU   27
#define SIGVTALRM 28
#define SIGPROF   29
#define SIGXCPU   30
#define SIGXFSZ   31

int sigaction(int sig, const struct sigaction *act, struct sigaction *oact);
m_sighandler signal(int sig, m_sighandler handler);
int raise(int sig);
int sigprocmask(int how, const sigset_t *set, sigset_t *oset);
int sigemptyset(sigset_t *s);
int sigfillset(sigset_t *s);
int sigaddset(sigset_t *s, int sig);
int sigdelset(sigset_t *s, int sig);
int sigismember(const sigset_t *s, int sig);

#ifdef __cplusplus
}
#endif
#endif
