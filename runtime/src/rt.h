// Internal declarations shared between the runtime's areas.
#ifndef ZEB_RT_H
#define ZEB_RT_H
#include <stdarg.h>
#include <stdio.h>

extern "C" {

// The formatting engine this program links (vfprintf or m_vfprintf_nofloat),
// set by the engine choice object.
extern int (*const m_vfengine)(FILE *fp, const char *fmt, va_list ap);
// The error routine behind m_error (m_errmsg or m_errmsg_noexit), set by the
// error-routine choice object.
extern int (*const m_errfunc)(const char *msg, va_list ap);
int m_errmsg(const char *msg, va_list ap);
int m_errmsg_noexit(const char *msg, va_list ap);

// Exit hooks that exit() calls in order: the atexit runner (set by the first
// atexit) and the stream closer (set by the first stream use).
extern void (*m_exit_atexit)(void);
extern void (*m_exit_streams)(void);

__attribute__((noreturn)) void m_startfail(const char *text);

// The handle in slot fd (INVALID_HANDLE_VALUE included), or NULL with errno 6
// when fd is negative, beyond the table or free.
void *m_fdhandle(int fd);

// Nonzero on Windows 95 (the high bit of GetVersion), where several calls
// take another way.
int m_iswin95(void);

// Set by the console control handler on Ctrl-C or Ctrl-Break; read() clears
// it before each ReadFile and fails with EINTR when it is set afterwards.
extern volatile int m_interrupted;
// The atexit runner that the first atexit installs as m_exit_atexit.
void m_atexitrun(void);

// File status (stat area). m_ntsecurity is set once by m_ntsecset: win95 from
// GetVersion's high bit; inuse on NT unless VX_NTSECURITYINFO_OFF is set.
struct m_ntsecflags { int set; int win95; int inuse; };
extern struct m_ntsecflags m_ntsecurity;
void m_ntsecset(void);
extern int m_umask;
struct _BY_HANDLE_FILE_INFORMATION;
struct stat;
int m_fillstat(const struct _BY_HANDLE_FILE_INFORMATION *info, const char *path, void *h, struct stat *st);
// The record that m_fillstat takes, from a directory search's data: volume
// serial 3 (a searched file), one link.
struct _WIN32_FIND_DATAA;
void m_findinfo(const struct _WIN32_FIND_DATAA *fd, struct _BY_HANDLE_FILE_INFORMATION *info);
// Owner and group of a file as SID-table indexes (0 when unknown).
void m_fileowner(const char *path, void *h, unsigned short *uid, unsigned short *gid);
}
#endif
