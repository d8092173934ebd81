#ifndef _ZEB_SYS_STAT_H
#define _ZEB_SYS_STAT_H
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* File status record. */
struct stat {
  int st_dev;               /* drive number (1 = A) from stat; 0 from fstat */
  unsigned short st_ino;    /* 3 searched file, 2 root directory, else volume serial */
  int st_mode;
  short st_nlink;
  unsigned short st_uid;
  unsigned short st_gid;
  int st_rdev;
  int st_size;              /* low 32 bits of the size */
  long st_atime;
  long st_mtime;
  long st_ctime;
};

#define S_IFMT   0xF000
#define S_IFREG  0x8000
#define S_IFBLK  0x6000
#define S_IFDIR  0x4000
#define S_IFCHR  0x2000
#define S_IFIFO  0x1000
#define S_ISREG(m)  (((m) & S_IFMT) == S_IFREG)
#define S_ISDIR(m)  (((m) & S_IFMT) == S_IFDIR)
#define S_ISCHR(m)  (((m) & S_IFMT) == S_IFCHR)
#define S_ISBLK(m)  (((m) & S_IFMT) == S_IFBLK)
#define S_ISFIFO(m) (((m) & S_IFMT) == S_IFIFO)

/* Attribute bits carried in the mode: hidden, system, archive. */
#define S_IHIDDEN  0x800
#define S_ISYSTEM  0x400
#define S_IARCHIVE 0x200

#define S_IRWXU 0700
#define S_IRUSR 0400
#define S_IWUSR 0200
#define S_IXUSR 0100
#define S_IRWXG 0070
#define S_IRGRP 0040
#define S_IWGRP 0020
#define S_IXGRP 0010
#define S_IRWXO 0007
#define S_IROTH 0004
#define S_IWOTH 0002
#define S_IXOTH 0001

int stat(const char *path, struct stat *st);
int fstat(int fd, struct stat *st);
int chmod(const char *path, int mode);
int umask(int mask);
int mkdir(const char *path, int mode);
int mknod(const char *path, int mode, int dev);
int mkfifo(const char *path, int mode);

#ifdef __cplusplus
}
#endif
#endif
