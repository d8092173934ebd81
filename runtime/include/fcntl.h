/*
 * Declares file opening and descriptor control: the flags for open, the commands for fcntl, and
 * the record that describes a locked range.
 */
#ifndef _ZEB_FCNTL_H
#define _ZEB_FCNTL_H
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define O_RDONLY 0
#define O_WRONLY 1
#define O_RDWR   2
/* The access modes are values, not separate bits (O_RDWR is not O_RDONLY | O_WRONLY), so mask with
   this before comparing. */
#define O_ACCMODE 3
#define O_APPEND 0x8
#define O_CREAT  0x200
#define O_TRUNC  0x400
#define O_EXCL   0x800

#define F_DUPFD  0
#define F_GETFD  1
#define F_SETFD  2
#define F_GETFL  3
#define F_SETFL  4
#define F_GETLK  5
#define F_SETLK  6
#define F_SETLKW 7
#define FD_CLOEXEC 1

#define F_RDLCK 1
#define F_WRLCK 2
#define F_UNLCK 3

struct flock {
  short l_type;
  short l_whence;
  long l_start;
  long l_len;
};

int open(const char *path, int flags, ...);
int creat(const char *path, mode_t mode);
int fcntl(int fd, int cmd, ...);

#ifdef __cplusplus
}
#endif
#endif
