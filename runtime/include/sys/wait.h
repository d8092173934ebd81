#ifndef _ZEB_SYS_WAIT_H
#define _ZEB_SYS_WAIT_H
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
#define WNOHANG 1
/* A status is the exit code shifted left by 8, or the number of the signal
   that ended the child (an exception), or 256 plus a signal for a child ended
   by a signal's default action. */
#define WIFEXITED(s) (((s) & 0xff) == 0)
#define WEXITSTATUS(s) (((s) >> 8) & 0xff)
#define WIFSIGNALED(s) (((s) & 0xff) != 0)
#define WTERMSIG(s) ((s) & 0xff)
pid_t waitpid(pid_t pid, int *status, int options);
pid_t wait(int *status);
#ifdef __cplusplus
}
#endif
#endif
