// Private declarations of the descriptor area: the table's upkeep.
#ifndef ZEB_FD_INT_H
#define ZEB_FD_INT_H
#include <zeb/fd.h>

extern "C" {
// Makes the table with descriptors 0-2 on the standard handles: 0 or -1.
int m_fdinit(void);
// The lowest free descriptor, now holding handle; -1 when the table cannot
// grow.
int m_fdalloc(void *handle);
// Puts handle into slot fd (closing the handle there), growing the table as
// needed: fd or -1.
int m_fdset(int fd, void *handle);
// Frees slot fd without closing its handle: 0, or -1 when it is not in use.
int m_fdfree(int fd);
// Points the process's standard handles at descriptors 0-2.
void m_stdhandles(void);
// The handle in slot fd (INVALID_HANDLE_VALUE included), or NULL with errno 6
// when fd is negative, beyond the table or free.
void *m_fdhandle(int fd);
// Whether fd is a disk file (its offset can be moved): 1 or 0.
int m_fdseekable(int fd);
// A duplicate of h in this process, inheritable or not; NULL when the system
// refuses. The invalid handle of a closed standard stream stays itself.
void *m_duphandle(void *h, int inherit);
}
#endif
