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
#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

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
char *getcwd(char *buf, unsigned size);
pid_t getpid(void);
unsigned sleep(unsigned seconds);

/* Paths (paths area). */
char *m_rootpath(char *path);
int m_mkparents(char *path);
int m_setdrivedir(const char *name, const char *value);
char *m_pathjoin(const char *dir, const char *name);
int m_pathkind(const char *path);
char *m_basename(char *path);
int m_curdrive(void);
int m_sysdrive(void);
int m_fsflags(const char *path);
char *m_strlwr(char *s);
char *m_fixname(char *buf, const char *path);
void m_filecase(char *path);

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

/* Users, configuration values and console helpers (users and misc areas). */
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
char *default_path(void);
int m_termsize(int *rows, int *cols);
char *ttyname(int fd);
void *find_console_window(void);
char *getpass(const char *prompt);

/* Link-time slots: a program's own definitions replace these. */
int m_altread(int fd, void *buf, unsigned n);
int m_altwrite(int fd, const void *buf, unsigned n);
void m_exithook(int status);
extern int (*m_premain)(void);
/* The key source of getpass: key code, or 0 without a console window. */
int read_stdin_key(void);

#ifdef __cplusplus
}
#endif
#endif
