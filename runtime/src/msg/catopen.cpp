// catopen and catclose over the binary "<gencat>" catalog format: the magic,
// the texts and message tables, the set index and an 8-byte trailer whose
// second word is the set index's offset.
#include <fcntl.h>
#include <nl_types.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>

namespace {
const char magic[9] = "<gencat>";

bool readat(int fd, long off, void *buf, unsigned n) {
  return lseek(fd, off, SEEK_SET) == off && read(fd, buf, n) == (int)n;
}
}  // namespace

extern "C" {

m_catd catopen(const char *name, int oflag) {
  char *path = m_catpath(name, oflag);
  if (!path) return M_CATFAIL;
  m_catd cd = (m_catd)malloc(sizeof *cd);
  int fd = cd ? open(path, O_RDONLY) : -1;
  free(path);
  if (fd < 0) {
    free(cd);
    return M_CATFAIL;
  }
  // Out of the way of the descriptors programs use, and not inherited.
  if (fd < 10) {
    int high = fcntl(fd, F_DUPFD, 10);
    close(fd);
    fd = high;
  }
  char head[9];
  int trailer[2];
  long size;
  cd->index = 0;
  if (fd < 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) < 0 || !readat(fd, 0, head, 9) ||
      memcmp(head, magic, 9) != 0 || (size = lseek(fd, 0, SEEK_END)) < 17 ||
      !readat(fd, size - 8, trailer, 8) || trailer[1] < 9 || trailer[1] > size - 8)
    goto fail;
  {
    long n = size - 8 - trailer[1];
    if (n / 8 > 255) goto fail;
    cd->fd = fd;
    cd->nsets = (unsigned char)(n / 8);
    cd->trailer = trailer[0];
    cd->setoff = trailer[1];
    cd->index = (m_catset *)malloc(n ? (unsigned)n : 1);
    if (!cd->index || (n && !readat(fd, trailer[1], cd->index, (unsigned)n))) goto fail;
  }
  return cd;
fail:
  if (fd >= 0) close(fd);
  free(cd->index);
  free(cd);
  return M_CATFAIL;
}

int catclose(m_catd catd) {
  if (!catd || catd == M_CATFAIL) return -1;
  int fd = catd->fd;
  // The record stays valid; a later lookup through it finds no file.
  catd->fd = -1;
  return close(fd);
}
}
