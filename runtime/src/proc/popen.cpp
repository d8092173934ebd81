// popen, m_popen and pclose: a command interpreter on the other end of a pipe.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zeb/proc.h>
#include <zeb/win32.h>
#include "../fd/fd_int.h"
#include "../stdio/stdio_int.h"
#include "proc_int.h"

namespace {
// The child's pid under the parent's end of each pipe.
int *child_of;
int child_slots;

bool set_child(int fd, int pid) {
  if (fd >= child_slots) {
    int n = fd + 8;
    int *t = (int *)realloc(child_of, n * sizeof *t);
    if (!t) return false;
    for (int i = child_slots; i < n; ++i) t[i] = 0;
    child_of = t;
    child_slots = n;
  }
  child_of[fd] = pid;
  return true;
}
}  // namespace

extern "C" FILE *m_popen(const char *command, const char *mode, const char *shell, const char *sw) {
  if (mode[0] != 'r' && mode[0] != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  if (!shell) {
    shell = m_defaultshell();
    sw = m_shellswitch(shell);
  } else if (!sw) {
    sw = m_shellswitch(shell);
  }
  int p[2];
  if (pipe(p) != 0) return nullptr;
  // The child's end becomes its descriptor 1 (reading) or 0 (writing).
  int childfd = mode[0] == 'r' ? 1 : 0;
  int mine = mode[0] == 'r' ? p[0] : p[1], theirs = mode[0] == 'r' ? p[1] : p[0];
  int saved = dup(childfd);
  // The saved copy stays out of the child: only the pipe end is meant for it.
  if (saved >= 0) fcntl(saved, F_SETFD, FD_CLOEXEC);
  close(childfd);
  dup2(theirs, childfd);
  close(theirs);
  int oldshow = m_winmode.show;
  if (m_winmode.instance) m_winmode.show = 0;
  char *argv[] = {(char *)shell, (char *)sw, (char *)command, nullptr};
  int pid = m_spawn(shell, argv, environ);
  m_winmode.show = oldshow;
  close(childfd);
  if (saved >= 0) {
    dup2(saved, childfd);
    close(saved);
  }
  // The start pointed the process's standard handle at the pipe end, which
  // is closed now: point it back at the descriptor.
  if (!m_winmode.instance) m_stdhandles();
  if (pid == -1 || !set_child(mine, pid)) {
    close(mine);
    return nullptr;
  }
  FILE *fp = fdopen(mine, mode);
  if (!fp) {
    child_of[mine] = 0;
    close(mine);
  }
  return fp;
}

extern "C" FILE *popen(const char *command, const char *mode) {
  return m_popen(command, mode, nullptr, nullptr);
}

extern "C" int pclose(FILE *fp) {
  if (!fp || !(fp->flags & M_FINUSE) || (fp->flags & M_FSTRING)) return -1;
  int fd = fp->fd;
  int pid = fd >= 0 && fd < child_slots ? child_of[fd] : 0;
  if (pid) child_of[fd] = 0;
  int closed = fclose(fp);
  if (!pid) return -1;
  int status;
  if (waitpid(pid, &status, 0) == -1 || closed != 0) return -1;
  return status;
}
