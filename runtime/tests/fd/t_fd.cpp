// Descriptors: lowest free slot, table growth, dup2, pipes, O_EXCL, locks,
// ftruncate and the bad-descriptor errors.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include "check.h"

int main() {
  unlink("fd_a.tmp");
  int fd = open("fd_a.tmp", O_RDWR | O_CREAT | O_TRUNC, 0666);
  CHECK_EQ_INT(fd, 3);
  CHECK_EQ_INT(write(fd, "hello world", 11), 11);
  CHECK_EQ_INT(close(fd), 0);
  fd = open("fd_a.tmp", O_RDONLY);
  CHECK_EQ_INT(fd, 3);
  char buf[32] = {};
  CHECK_EQ_INT(read(fd, buf, sizeof buf), 11);
  CHECK_EQ_STR(buf, "hello world");
  CHECK_EQ_INT(read(fd, buf, sizeof buf), 0);
  CHECK_EQ_INT(lseek(fd, 6, SEEK_SET), 6);
  CHECK_EQ_INT(read(fd, buf, 5), 5);
  CHECK(memcmp(buf, "world", 5) == 0);
  CHECK_EQ_INT(lseek(fd, -5, SEEK_END), 6);
  close(fd);

  // O_CREAT|O_EXCL on an existing file: 183.
  CHECK_EQ_INT(open("fd_a.tmp", O_WRONLY | O_CREAT | O_EXCL, 0666), -1);
  CHECK_EQ_INT(errno, 183);
  // A missing file: 2.
  CHECK_EQ_INT(open("no_such_file.tmp", O_RDONLY), -1);
  CHECK_EQ_INT(errno, 2);

  // O_APPEND seeks to the end once; O_TRUNC empties.
  fd = open("fd_a.tmp", O_WRONLY | O_APPEND);
  CHECK_EQ_INT(write(fd, "!", 1), 1);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 12);
  // ftruncate keeps the position.
  CHECK_EQ_INT(ftruncate(fd, 5), 0);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 12);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_END), 5);

  // Record locks: an unlocked range reports F_UNLCK.
  struct flock lk = {F_WRLCK, 0, 0, 4};
  CHECK_EQ_INT(fcntl(fd, F_GETLK, &lk), 0);
  CHECK_EQ_INT(lk.l_type, F_UNLCK);
  lk.l_type = F_WRLCK;
  CHECK_EQ_INT(fcntl(fd, F_SETLK, &lk), 0);
  lk.l_type = F_UNLCK;
  CHECK_EQ_INT(fcntl(fd, F_SETLK, &lk), 0);
  lk.l_whence = 7;
  CHECK_EQ_INT(fcntl(fd, F_SETLK, &lk), -1);
  CHECK_EQ_INT(errno, 1);
  CHECK_EQ_INT(fcntl(fd, F_GETFL, 0), -1);
  // A file opened here is not inherited: close-on-exec until F_SETFD 0.
  CHECK_EQ_INT(fcntl(fd, F_GETFD, 0), FD_CLOEXEC);
  CHECK_EQ_INT(fcntl(fd, F_SETFD, 0), 0);
  CHECK_EQ_INT(fcntl(fd, F_GETFD, 0), 0);
  CHECK_EQ_INT(fcntl(fd, F_SETFD, FD_CLOEXEC), 0);
  CHECK_EQ_INT(fcntl(fd, F_GETFD, 0), FD_CLOEXEC);
  CHECK_EQ_INT(fcntl(fd, 99, 0), -1);
  CHECK_EQ_INT(errno, 1);
  close(fd);

  // The eleventh descriptor grows the table by one; dup2 to 40 makes 41.
  int fds[8];
  for (int i = 0; i < 7; ++i) fds[i] = dup(0);
  CHECK_EQ_INT(fds[6], 9);
  CHECK_EQ_INT(m_fdcount, 10);
  fds[7] = dup(0);
  CHECK_EQ_INT(fds[7], 10);
  CHECK_EQ_INT(m_fdcount, 11);
  CHECK_EQ_INT(dup2(0, 40), 40);
  CHECK_EQ_INT(m_fdcount, 41);
  CHECK_EQ_INT(fcntl(0, F_DUPFD, 20), 20);
  for (int i = 0; i < 8; ++i) close(fds[i]);
  close(40);
  close(20);

  // Bad descriptors.
  static const int bad[] = {-1, 39, 1000};
  for (int b : bad) {
    errno = 0;
    CHECK_EQ_INT(read(b, buf, 1), -1);
    CHECK_EQ_INT(errno, 6);
    CHECK_EQ_INT(close(b), -1);
    CHECK_EQ_INT(lseek(b, 0, 0), -1);
  }
  CHECK_EQ_INT(dup2(0, -1), -1);
  CHECK_EQ_INT(errno, 6);

  // Pipes: end of file once the writer is gone; a gone reader gives 109
  // when SIGPIPE is ignored.
  int p[2];
  CHECK_EQ_INT(pipe(p), 0);
  CHECK_EQ_INT(write(p[1], "abc", 3), 3);
  close(p[1]);
  CHECK_EQ_INT(read(p[0], buf, 10), 3);
  CHECK_EQ_INT(read(p[0], buf, 10), 0);
  close(p[0]);
  CHECK_EQ_INT(pipe(p), 0);
  close(p[0]);
  signal(SIGPIPE, SIG_IGN);
  CHECK_EQ_INT(write(p[1], "abc", 3), -1);
  CHECK_EQ_INT(errno, 109);
  close(p[1]);

  // Descriptors far beyond the table: the growth fails with 4 and the
  // table stays as it was.
  static const int far[] = {100000000, 0x40000000, 0x7fffffff};
  for (int f : far) {
    errno = 0;
    CHECK_EQ_INT(dup2(0, f), -1);
    CHECK_EQ_INT(errno, 4);
    errno = 0;
    CHECK_EQ_INT(fcntl(0, F_DUPFD, f), -1);
    CHECK_EQ_INT(errno, 4);
  }
  CHECK_EQ_INT(m_fdcount, 41);
  CHECK_EQ_INT(dup2(0, 12), 12);
  close(12);

  // A length of -1 is a failed seek: nothing is cut and the position stays.
  fd = open("fd_a.tmp", O_RDWR | O_CREAT | O_TRUNC, 0666);
  CHECK_EQ_INT(write(fd, "0123456789", 10), 10);
  CHECK_EQ_INT(lseek(fd, 4, SEEK_SET), 4);
  CHECK_EQ_INT(ftruncate(fd, -1), -1);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 4);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_END), 10);

  // Locks held through one descriptor, seen through another: F_GETLK names
  // the kind of lock in the way, at the computed start with length 1; the
  // start counts from the end or the position without moving the position.
  int other = open("fd_a.tmp", O_RDWR);
  struct lockcase {
    short held, whence;
    long start;
    short asked;
    int want;   // l_type F_GETLK reports
  };
  static const lockcase locks[] = {
    {F_WRLCK, 0, 6, F_WRLCK, F_WRLCK},
    {F_RDLCK, 0, 6, F_WRLCK, F_RDLCK},
    {F_WRLCK, 0, 6, F_RDLCK, F_WRLCK},
    {F_RDLCK, 0, 6, F_RDLCK, F_UNLCK},
    {F_WRLCK, 2, -4, F_WRLCK, F_WRLCK},   // 10 - 4
    {F_WRLCK, 1, 2, F_RDLCK, F_WRLCK},    // 4 + 2
  };
  for (const lockcase &c : locks) {
    CHECK_EQ_INT(lseek(fd, 4, SEEK_SET), 4);
    struct flock held = {c.held, c.whence, c.start, 2};
    CHECK_EQ_INT(fcntl(fd, F_SETLK, &held), 0);
    CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 4);
    struct flock ask = {c.asked, 0, 7, 3};
    CHECK_EQ_INT(fcntl(other, F_GETLK, &ask), 0);
    CHECK_EQ_INT(ask.l_type, c.want);
    if (c.want != F_UNLCK) {
      CHECK_EQ_INT(ask.l_whence, 0);
      CHECK_EQ_INT(ask.l_start, 7);
      CHECK_EQ_INT(ask.l_len, 1);
      ask.l_type = c.asked;
      CHECK_EQ_INT(fcntl(other, F_SETLK, &ask), -1);
      CHECK_EQ_INT(errno, 1);
    }
    held.l_type = F_UNLCK;
    CHECK_EQ_INT(fcntl(fd, F_SETLK, &held), 0);
  }
  struct flock un = {F_UNLCK, 0, 0, 1};
  CHECK_EQ_INT(fcntl(other, F_GETLK, &un), -1);
  CHECK_EQ_INT(errno, 1);
  close(other);
  close(fd);

  // A name ending in ':' is a device: opened existing, never created.
  CHECK_EQ_INT(open("fdnew:", O_WRONLY | O_CREAT, 0666), -1);
  CHECK_EQ_INT(access("fdnew", F_OK), -1);
  unlink("fd_a.tmp");
  return CHECK_DONE();
}
