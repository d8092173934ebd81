#ifndef _ZEB_UNISTD_H
#define _ZEB_UNISTD_H
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#define F_OK 0
#define X_OK 1
#define W_OK 2
#define R_OK 4

extern char **environ;
extern char **m_drivelist;

int read(int fd, void *buf, unsigned n);
int write(int fd, const void *buf, unsigned n);
int close(int fd);
long lseek(int fd, long offset, int whence);
int dup(int fd);
int dup2(int fd, int fd2);
int pipe(int fd[2]);
int isatty(int fd);
int ftruncate(int fd, long length);
int chown(const char *path, uid_t uid, gid_t gid);
__attribute__((noreturn)) void _exit(int status);

int access(const char *path, int mode);
int unlink(const char *path);
int rmdir(const char *path);
int chdir(const char *path);
char *getcwd(char *buf, int size);
pid_t getpid(void);
unsigned sleep(unsigned seconds);

/* Descriptor table over Win32 handles. */
extern void **m_fdtab;
extern int m_fdcount;
int m_fdinit(void);
int m_fdalloc(void *handle);
int m_fdset(int fd, void *handle);
int m_fdfree(int fd);
void m_stdhandles(void);
int m_maperr(void);
const char *m_condev(void);

/* Link-time slots: a program's own definitions replace these. */
int m_altread(int fd, void *buf, unsigned n);
int m_altwrite(int fd, const void *buf, unsigned n);
void m_exithook(int status);
extern int (*m_premain)(void);

#ifdef __cplusplus
}
#endif
#endif
