/* Starting other programs: the library's own calls beside system and popen. */
#ifndef _ZEB_OWN_PROC_H
#define _ZEB_OWN_PROC_H
#include <stdio.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Set only by a window program's start: its instance, the ShowWindow value
   for children (0 = hidden) and the creation flags that children keep. */
struct m_winmode_rec {
  void *instance;
  int show;
  unsigned long flags;
};
extern struct m_winmode_rec m_winmode;
/* Creation flags for later children (CREATE_NEW_PROCESS_GROUP or 0). */
extern unsigned long m_createflags;

int m_spawn(const char *path, char *const argv[], char *const envp[]);
int m_progkind(const char *path);
int m_quotearg(char *dst, const char *arg);
char *m_childenv(char *const envp[], void *block);
int m_system(const char *command, const char *shell, const char *sw);
int m_shellsel(void);
extern const char *m_shellname;   /* the interpreter m_shellsel chose */
extern const char *m_shellsw;     /* its switch, "-c" or "/c" */
FILE *m_popen(const char *command, const char *mode, const char *shell, const char *sw);
int m_newgroup(void);
int m_samegroup(void);

#ifdef __cplusplus
}
#endif
#endif
