// Shared by the process calls: the list of started children.
#ifndef ZEB_PROC_INT_H
#define ZEB_PROC_INT_H
#include <zeb/win32.h>

struct m_child {
  int pid;
  HANDLE process;
  unsigned char reaped;
  DWORD exitcode;
  m_child *next;
};
extern m_child *m_children;   // newest first
extern int m_nchildren;
// User and system time of reaped children, in hundredths of a second.
extern unsigned long long m_childutime, m_childstime;
// The interpreter system and popen take by default (SHELL, COMSPEC, ComSpec,
// else cmd.exe), and the switch for an interpreter: "-c" for the suite's
// shell, "/c" for any other.
const char *m_defaultshell();
const char *m_shellswitch(const char *shell);
#endif
