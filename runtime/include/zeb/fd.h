/* The descriptor table over Win32 handles and the library's descriptor
   helpers. */
#ifndef _ZEB_OWN_FD_H
#define _ZEB_OWN_FD_H

#ifdef __cplusplus
extern "C" {
#endif

/* The Win32 handle of each descriptor (NULL: free); m_fdcount slots. */
extern void **m_fdtab;
extern int m_fdcount;
/* Sets errno from GetLastError (a few codes mapped to their POSIX
   neighbours) and returns -1. */
int m_maperr(void);
/* The console input device's name for open: "con" or "CONIN$". */
const char *m_condev(void);

#ifdef __cplusplus
}
#endif
#endif
