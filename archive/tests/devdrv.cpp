// The device layer called directly: the names it routes, its two slots, and
// raw-drive transfers that are no whole sectors.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <zeb/msg.h>
#include "check.h"
#include "pakt.h"
#include "tape.h"

int main() {
  static char progname[] = "devdrv";
  m_progname = progname;
  struct {
    const char *name;
    bool tape, drive;
  } names[] = {{"/dev/rmt0", true, false}, {"/dev/nmt1", true, false}, {"/dev/nrmt0", true, false},
               {"/dev/mt", true, false},   {"/dev/tape", false, false}, {"mt0", false, false},
               {"/dev/rnmt0", false, false}, {"a:", false, true},      {"A:", false, true},
               {"a:x", false, false},      {"ab:", false, false},      {"1:", false, false},
               {":", false, false},        {"", false, false}};
  for (auto &n : names) {
    if (is_tape_name(n.name) != n.tape) check::fail_str(__FILE__, __LINE__, "is_tape_name", n.name, n.tape ? "tape" : "no tape");
    if (is_drive_name(n.name) != n.drive) check::fail_str(__FILE__, __LINE__, "is_drive_name", n.name, n.drive ? "drive" : "no drive");
  }
  // Two slots: descriptors 20 and 21, then errno 4 (the simulated NT tape
  // opens twice).
  int a = dev_open("/dev/nmt0", O_RDONLY, 0);
  int b = dev_open("/dev/nmt0", O_RDONLY, 0);
  errno = 0;
  int c = dev_open("/dev/nmt0", O_RDONLY, 0);
  CHECK_EQ_INT(a, 20);
  CHECK_EQ_INT(b, 21);
  CHECK_EQ_INT(c, -1);
  CHECK_EQ_INT(errno, 4);
  CHECK_EQ_INT(dev_seek(a, 0, 1), -1);
  CHECK_EQ_INT(dev_close(b), 0);
  int d = dev_open("/dev/nmt0", O_RDONLY, 0);
  CHECK_EQ_INT(d, 21);
  dev_close(d);
  dev_close(a);
  // An ordinary name goes to the library.
  int f = dev_open("devdrv-plain.tmp", O_RDWR | O_CREAT | O_TRUNC, 0666);
  CHECK(f >= 3 && f < 20);
  CHECK_EQ_INT(dev_write(f, "abc", 3), 3);
  CHECK_EQ_INT(dev_seek(f, 0, 0), 0);
  char buf[8] = {0};
  CHECK_EQ_INT(dev_read(f, buf, 8), 3);
  CHECK_EQ_INT(dev_close(f), 0);
  remove("devdrv-plain.tmp");
  return CHECK_DONE();
}
