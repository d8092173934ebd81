// Captures what a piece of code writes to descriptor 2 (and the stderr
// stream on it) in a file, and gives the bytes back as a string.
#ifndef MSG_TEST_CAPTURE_H
#define MSG_TEST_CAPTURE_H
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace capture {
inline char text[8192];

template <class F>
const char *err(F fn) {
  // One file per process: tests share their working directory and run in
  // parallel.
  char path[32];
  sprintf(path, "capture-%d.tmp", (int)getpid());
  fflush(stderr);
  int save = dup(2);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (save < 0 || fd < 0) {
    text[0] = 0;
    return "(capture failed)";
  }
  dup2(fd, 2);
  close(fd);
  fn();
  fflush(stderr);
  dup2(save, 2);
  close(save);
  int n = 0, r;
  fd = open(path, O_RDONLY);
  while (fd >= 0 && n < (int)sizeof text - 1 && (r = read(fd, text + n, sizeof text - 1 - n)) > 0)
    n += r;
  if (fd >= 0) close(fd);
  text[n] = 0;
  unlink(path);
  return text;
}
}  // namespace capture
#endif
