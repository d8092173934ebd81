// sigprobe: a program for the signal tests run from outside (exit statuses,
// Ctrl-C). The first argument picks what it does; it prints "ready" when it
// is waiting for Ctrl-C.
//   raise N      raise(N) under SIG_DFL (ends with 256 + N)
//   ign N        raise(N) under SIG_IGN, then exit 0
//   sigexit N    m_sigexit(N)
//   pipe         write to a pipe whose reader is gone (SIG_DFL)
//   pipe-ign     the same with SIGPIPE ignored: write fails with errno 109
//   none         no sigaction at all, wait (the system ends the process)
//   dfl          SIGINT at SIG_DFL through sigaction, wait
//   catch        a SIGINT handler sets a flag; the loop ends when it is set
//   ign-int      SIGINT ignored; the loop ends when the interrupted flag is set
//   read         a SIGINT handler, then a read of standard input
// Waiting gives up after 60 seconds with status 3.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/signal.h>
#include <zeb/win32.h>
#include "signal/signal_int.h"

static void put(const char *s) { write(1, s, strlen(s)); }
static void putnum(long v) {
  char b[16];
  int i = 15;
  b[i] = 0;
  unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
  do { b[--i] = char('0' + u % 10); u /= 10; } while (u);
  if (v < 0) b[--i] = '-';
  put(b + i);
}

static volatile int caught;
// Runs on the console control thread: one write, then the flag, so that the
// main thread's output cannot come in between.
static void onint(int sig) {
  char line[] = "handler ?\n";
  line[8] = char('0' + sig % 10);
  put(line);
  caught = sig;
}

static int wait_for(volatile int *flag) {
  put("ready\n");
  for (int i = 0; i < 6000; ++i) {
    if (*flag) return 1;
    Sleep(10);
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const char *m = argv[1];
  int n = argc > 2 ? atoi(argv[2]) : 0;
  if (!strcmp(m, "raise")) {
    raise(n);
    put("returned\n");
    return 0;
  }
  if (!strcmp(m, "ign")) {
    signal(n, SIG_IGN);
    putnum(raise(n));
    put("\n");
    return 0;
  }
  if (!strcmp(m, "sigexit")) m_sigexit(n);
  if (!strcmp(m, "pipe") || !strcmp(m, "pipe-ign")) {
    if (m[4]) signal(SIGPIPE, SIG_IGN);
    int fd[2];
    if (pipe(fd) < 0) return 4;
    close(fd[0]);
    errno = 0;
    int r = write(fd[1], "x", 1);
    putnum(r);
    put(" ");
    putnum(errno);
    put("\n");
    return 0;
  }
  if (!strcmp(m, "none") || !strcmp(m, "dfl")) {
    if (m[0] == 'd') {
      struct sigaction a = {SIG_DFL, 0, 0};
      sigaction(SIGINT, &a, 0);
    }
    static volatile int never;
    wait_for(&never);
    return 3;
  }
  if (!strcmp(m, "catch")) {
    signal(SIGINT, onint);
    if (!wait_for(&caught)) return 3;
    put("caught\n");
    return 0;
  }
  if (!strcmp(m, "ign-int")) {
    signal(SIGINT, SIG_IGN);
    if (!wait_for(&m_interrupted)) return 3;
    put("still running\n");
    return 0;
  }
  if (!strcmp(m, "read")) {
    if (m_catchint(onint) != 0) return 5;
    put("ready\n");
    char buf[64];
    errno = 0;
    int r = read(0, buf, sizeof buf);
    // a press repeated by the test after the read ended changes nothing now
    signal(SIGINT, SIG_IGN);
    put("read ");
    putnum(r);
    put(" ");
    putnum(errno);
    put("\n");
    return 0;
  }
  return 2;
}
