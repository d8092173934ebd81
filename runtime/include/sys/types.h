/*
 * Names the system types; user and group ids are 16 bits, so 65535 is the largest.
 */
#ifndef _ZEB_SYS_TYPES_H
#define _ZEB_SYS_TYPES_H
#include <stddef.h>
typedef int ssize_t;
typedef long off_t;
typedef int pid_t;
typedef unsigned short uid_t;
typedef unsigned short gid_t;
typedef unsigned short mode_t;
typedef short dev_t;
typedef unsigned short ino_t;
typedef short nlink_t;
typedef long time_t;
typedef long clock_t;
#endif
