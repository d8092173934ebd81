// The medium layer's calls: the library's own for ordinary names and
// descriptors.
#include <fcntl.h>
#include <unistd.h>
#include "pakt.h"

int dev_open(const char *name, int flags, int mode) { return open(name, flags, mode); }

int dev_creat(const char *name, int mode) { return open(name, O_WRONLY | O_CREAT | O_TRUNC, mode); }

int dev_read(int fd, void *buf, unsigned n) { return read(fd, buf, n); }

int dev_write(int fd, const void *buf, unsigned n) { return write(fd, buf, n); }

int dev_close(int fd) { return close(fd); }

long dev_seek(int fd, long offset, int whence) { return lseek(fd, offset, whence); }
