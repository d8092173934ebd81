// perror: straight to descriptor 2, so it works with no streams at all.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

extern "C" void perror(const char *s) {
  int saved = errno;
  if (s) {
    write(2, s, strlen(s));
    write(2, ": ", 2);
  }
  const char *t = strerror(saved);
  write(2, t, strlen(t));
  write(2, "\r\n", 2);
  errno = saved;
}
