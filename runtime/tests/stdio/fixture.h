// Small file helpers for the stream tests, on the descriptor calls alone.
#ifndef STDIO_TEST_FIXTURE_H
#define STDIO_TEST_FIXTURE_H
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace fixture {
// Writes n bytes as the whole file; 0 or -1.
inline int put(const char *path, const void *data, unsigned n) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return -1;
  int w = write(fd, data, n);
  close(fd);
  return w == (int)n ? 0 : -1;
}
// Reads up to max bytes of the file; the count or -1.
inline int get(const char *path, void *buf, unsigned max) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  int total = 0, n;
  while ((unsigned)total < max && (n = read(fd, (char *)buf + total, max - total)) > 0) total += n;
  close(fd);
  return total;
}
// The file's bytes equal want[0..n).
inline bool same(const char *path, const void *want, unsigned n) {
  char buf[4096];
  int got = get(path, buf, sizeof buf);
  return got == (int)n && memcmp(buf, want, n) == 0;
}
}  // namespace fixture
#endif
