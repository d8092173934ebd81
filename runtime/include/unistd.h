/*
 * Declares the descriptor, path, process, user and configuration calls. Descriptors are small
 * integers that open files share through dup and dup2, and reads and writes may transfer fewer
 * bytes than asked, so callers check the returned count.
 */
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
/* The three permission values are separate bits and can be combined: R_OK | W_OK is 6. */
#define R_OK 4
#ifndef SEEK_SET
/* Guarded because stdio.h defines the same three names, and either header may come first. */
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

extern char **environ;

int read(int fd, void *buf, unsigned n);
int write(int fd, const void *buf, unsigned n);
int close(int fd);
long lseek(int fd, long offset, int whence);
int dup(int fd);
int dup2(int fd, int fd2);
/* fd[0] receives the read end and fd[1] the write end. */
int pipe(int fd[2]);
int isatty(int fd);
int ftruncate(int fd, long length);
int chown(const char *path, uid_t uid, gid_t gid);
/* Ends the process without running atexit functions or flushing stdio buffers, unlike exit. */
__attribute__((noreturn)) void _exit(int status);

int access(const char *path, int mode);
int unlink(const char *path);
int rmdir(const char *path);
int chdir(const char *path);
char *getcwd(char *buf, unsigned size);
pid_t getpid(void);
unsigned sleep(unsigned seconds);

/* Users and configuration values. */
char *getlogin(void);
uid_t getuid(void);
uid_t geteuid(void);
gid_t getgid(void);
gid_t getegid(void);
#define _SC_ARG_MAX 1
#define _SC_CHILD_MAX 2
#define _SC_CLK_TCK 3
#define _SC_NGROUPS_MAX 4
#define _SC_OPEN_MAX 5
#define _SC_JOB_CONTROL 6
#define _SC_SAVED_IDS 7
#define _SC_VERSION 8
#define _SC_STREAM_MAX 9
#define _SC_TZNAME_MAX 10
long sysconf(int name);
#define _CS_PATH 0
unsigned confstr(int name, char *buf, unsigned len);
char *ttyname(int fd);
char *getpass(const char *prompt);

#ifdef __cplusplus
}
#endif
#endif
