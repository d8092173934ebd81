// write_member with a status record that disagrees with the file: what pakt
// meets when a file grows or shrinks between its stat and its reads, or
// cannot be read at all.
//   paktfmt SIZE FILE [unreadable]   the archive of FILE, stat'ed as SIZE
//                                    bytes (opened write-only with
//                                    "unreadable"), on standard output
// The exit status is write_member's result (0, 1, or 2 for -1).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "pakt.h"

// What pakt's main provides to the rest of it.
Settings opt;
char *name_buf, *target_buf;
unsigned char *io_buf;
time_t start_time;
void pakt_usage() {}

int main(int argc, char **argv) {
  static char progname[] = "pakt";
  m_progname = progname;
  if (argc < 3) return 3;
  byteorder_setup();
  opt.format = kFmtBinary;
  opt.blocksize = 512;
  io_buf = (unsigned char *)malloc(kIoSize);
  arc_fd = 1;
  arc_name = "(stdout)";
  const char *file = argv[2];
  struct stat st;
  if (stat(file, &st) < 0) return 3;
  st.st_size = atol(argv[1]);
  int fd = open(file, argc > 3 ? O_WRONLY : O_RDONLY);
  if (fd < 0) return 3;
  int r = write_member(file, &st, fd, file);
  close(fd);
  st.st_size = 0;
  if (write_member("TRAILER!!!", &st, -1, "TRAILER!!!") < 0 || archive_flush(1) < 0) return 2;
  return r < 0 ? 2 : r;
}
