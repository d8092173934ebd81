#ifndef _ZEB_ERRNO_H
#define _ZEB_ERRNO_H
/* errno holds the Win32 error code itself; the POSIX errors that Win32 lacks
   are small negative numbers. */
#ifdef __cplusplus
extern "C" {
#endif
extern int errno;
#ifdef __cplusplus
}
#endif

#define EINVAL        1     /* invalid function: bad argument or command */
#define ENOENT        2     /* file not found */
#define ENOTDIR       3     /* path not found */
#define EMFILE        4     /* too many open files */
#define EACCES        5     /* access denied */
#define EPERM         5
#define EBADF         6     /* invalid handle: bad descriptor */
#define ENOMEM        8     /* not enough memory */
#define EXDEV        17     /* not the same device */
#define EPIPE       109     /* broken pipe */
#define EEXIST      183     /* already exists */
#define ENAMETOOLONG (-2)
#define EDOM         (-3)
#define ERANGE       (-4)
#define ESRCH        (-5)
#define ENOSPC       (-6)
#define ENOTEMPTY    (-7)
#define EINTR        (-8)
#endif
