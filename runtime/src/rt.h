// Internal declarations shared by several of the runtime's areas and owned
// by none: the link-time choices and the system test.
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

// Nonzero on Windows 95 (the high bit of GetVersion), where several calls
// take another way.
int m_iswin95(void);

// Whether owners and groups come from NT security, shared by the status and
// user code. Set once by m_ntsecset: win95 from GetVersion's high bit; inuse
// on NT unless VX_NTSECURITYINFO_OFF is set.
struct m_ntsecflags { int set; int win95; int inuse; };
extern struct m_ntsecflags m_ntsecurity;
void m_ntsecset(void);

// The file-creation mask that umask sets, applied by open and mkdir.
extern int m_umask;
}

// Name characters, shared by the path, status and directory code.
namespace names {
inline bool issep(char c) { return c == '/' || c == '\\'; }
inline bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool hasdrive(const char *p) { return isletter(p[0]) && p[1] == ':'; }
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace names
#endif
