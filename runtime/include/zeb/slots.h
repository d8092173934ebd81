/* Link-time slots: a program's own definitions replace the library's, each
   of which sits alone in an archive member. */
#ifndef _ZEB_OWN_SLOTS_H
#define _ZEB_OWN_SLOTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Read and write of descriptors that a program routes elsewhere (the
   window editor's console windows). */
int m_altread(int fd, void *buf, unsigned n);
int m_altwrite(int fd, const void *buf, unsigned n);
/* Run by _exit last, with the exit status. */
void m_exithook(int status);
/* Run by start-up before main; a 0 result ends the program with status 1. */
extern int (*m_premain)(void);
/* The key source of getpass: key code, or 0 without a console window. */
int read_stdin_key(void);

#ifdef __cplusplus
}
#endif
#endif
