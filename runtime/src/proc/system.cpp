// system and m_system: a command string run by a command interpreter.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zeb/proc.h>
#include "proc_int.h"

const char *m_shellname;
const char *m_shellsw;

// The switch for an interpreter: "-c" for the suite's shell, "/c" otherwise.
const char *m_shellswitch(const char *shell) {
  const char *base = shell;
  // Steps over a drive first, since the loop does not split at ':': "C:zsx" must still compare as
  // "zsx".
  if (base[0] && base[1] == ':') base += 2;
  for (const char *p = base; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  static const char *const names[] = {"zsx", "zsx.exe", "zsxr", "zsxr.exe"};
  for (const char *n : names)
    if (strcasecmp(base, n) == 0) return "-c";
  return "/c";
}

const char *m_defaultshell() {
  const char *s = getenv("SHELL");
  if (!s) s = getenv("COMSPEC");
  if (!s) s = getenv("ComSpec");
  if (!s) s = "cmd.exe";
  return s;
}

extern "C" int m_shellsel(void) {
  m_shellname = m_defaultshell();
  m_shellsw = m_shellswitch(m_shellname);
  return 1;
}

extern "C" int m_system(const char *command, const char *shell, const char *sw) {
  if (!shell) {
    m_shellsel();
    shell = m_shellname;
  }
  // The switch belongs to the interpreter actually run.
  if (!sw) sw = m_shellswitch(shell);
  char *argv[4];
  int n = 0;
  argv[n++] = (char *)shell;
  // An empty switch is left out of the vector rather than passed as an empty argument.
  if (*sw) argv[n++] = (char *)sw;
  if (command) argv[n++] = (char *)command;
  argv[n] = nullptr;
  int saved = m_winmode.show;
  // A nonzero show makes m_spawn give the child a new console; the old value returns right after
  // the start because later starts read the same record.
  if (m_winmode.instance) m_winmode.show = 5;
  int pid = m_spawn(shell, argv, nullptr);
  m_winmode.show = saved;
  if (pid == -1) return -1;
  int status;
  // Other children that end during this wait stay in the list, marked reaped, for a later waitpid.
  if (waitpid(pid, &status, 0) == -1) return -1;
  return status;
}

extern "C" int system(const char *command) {
  if (!command) {
    // Without a command nothing is run: the result is 1 when stat finds the default interpreter's
    // name, else 0.
    m_shellsel();
    struct stat st;
    return stat(m_shellname, &st) == 0;
  }
  return m_system(command, nullptr, nullptr);
}
