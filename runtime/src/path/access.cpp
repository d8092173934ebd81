/*
 * Judges access from stat's mode bits: S_ISYSTEM refuses execution, missing write bits refuse
 * writing, and reading needs only stat's success.
 */
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int access(const char *path, int mode) {
  if ((unsigned)mode > 7) {
    errno = EINVAL;
    return -1;
  }
  struct stat st;
  if (stat(path, &st) < 0) return -1;
  if ((mode & X_OK) && (st.st_mode & S_ISYSTEM)) {
    errno = EACCES;
    return -1;
  }
  if ((mode & W_OK) && !(st.st_mode & 0222)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}
