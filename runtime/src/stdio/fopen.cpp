// Opening streams: fopen, fdopen, freopen.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include "stdio_int.h"

extern "C" {

// Only the two characters after the first are read, in either order, so "rb+" and "r+b" are equal.
// Text is the default, and t wins over b.
int m_fmode(const char *mode, int *oflags, unsigned *sflags) {
  int acc;
  switch (mode ? mode[0] : 0) {
    case 'r': acc = O_RDONLY; break;
    case 'w': acc = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': acc = O_WRONLY | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return -1;
  }
  bool text = false, binary = false, update = false;
  for (int i = 1; i <= 2 && mode[i]; ++i) {
    if (mode[i] == 't') text = true;
    else if (mode[i] == 'b') binary = true;
    else if (mode[i] == '+') update = true;
  }
  // Only the access part changes: "w+" still creates and truncates.
  if (update) acc = (acc & ~O_ACCMODE) | O_RDWR;
  *oflags = acc;
  *sflags = M_FINUSE | (text || !binary ? M_FTEXT : 0);
  return 0;
}

// Frees no buffer, so the caller must do that first. Flags of 0 mark the slot free, as fclose
// does.
void m_fileinit(FILE *fp, int fd, unsigned flags) {
  fp->ptr = fp->mark = fp->base = fp->end = fp->low = 0;
  fp->cnt = 0;
  fp->fd = fd;
  fp->flags = flags;
  // -1 means nothing held, because 0 is a valid byte.
  fp->ungot = -1;
  fp->crnext = -1;
}

// Finding a slot doesn't reserve it; m_fileinit does, by setting M_FINUSE, so a failed open needs
// no undoing.
static FILE *freeslot() {
  for (FILE *fp = m_iob; fp < m_iob + M_NSTREAMS; ++fp)
    if (!(fp->flags & M_FINUSE)) return fp;
  return 0;
}

// Opens path with mode into the free record fp.
static FILE *open_into(FILE *fp, const char *path, const char *mode) {
  int oflags;
  unsigned sflags;
  // The mode is checked before open, so a bad one can't create or truncate a file.
  if (m_fmode(mode, &oflags, &sflags) < 0) return 0;
  int fd = open(path, oflags, 0666);
  if (fd < 0) return 0;
  m_fileinit(fp, fd, sflags);
  return fp;
}

FILE *fopen(const char *path, const char *mode) {
  FILE *fp = freeslot();
  if (!fp) return 0;  // a full table sets no errno
  return open_into(fp, path, mode);
}

FILE *fdopen(int fd, const char *mode) {
  FILE *fp = freeslot();
  if (!fp) return 0;
  int oflags;
  unsigned sflags;
  if (m_fmode(mode, &oflags, &sflags) < 0) return 0;
  if (fcntl(fd, F_GETFD, 0) < 0) return 0;  // not an open descriptor
  m_fileinit(fp, fd, sflags);
  return fp;
}

// Closes fp and opens path in the same slot.
FILE *freopen(const char *path, const char *mode, FILE *fp) {
  // The result of the close is ignored, and if the new open fails, the old stream stays closed.
  if (fp->flags & M_FINUSE) fclose(fp);
  return open_into(fp, path, mode);
}
}
