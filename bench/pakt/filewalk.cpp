// The runtime's own cost per file, for the pakt benchmark's baseline.
//   filewalk read  < names    stat, open, read to the end and close each file
//   filewalk write DIR < names  create DIR/name (parents made), write 4 KB of
//                               zeros per 4 KB of the source's size, close
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/path.h>

int main(int argc, char **argv) {
  static char buf[4096], name[300], target[600];
  bool writing = argc > 2 && strcmp(argv[1], "write") == 0;
  long files = 0, bytes = 0;
  while (fgets(name, sizeof name, stdin)) {
    name[strcspn(name, "\n")] = 0;
    struct stat st;
    if (stat(name, &st) < 0) continue;
    if (writing) {
      snprintf(target, sizeof target, "%s/%s", argv[2], name);
      if (S_ISDIR(st.st_mode)) {
        m_mkparents(target);
        mkdir(target, 0777);
        continue;
      }
      m_mkparents(target);
      int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0) continue;
      for (long left = st.st_size; left > 0; left -= sizeof buf)
        bytes += write(fd, buf, left < (long)sizeof buf ? (unsigned)left : sizeof buf);
      close(fd);
    } else {
      if (!S_ISREG(st.st_mode)) continue;
      int fd = open(name, O_RDONLY);
      if (fd < 0) continue;
      int r;
      while ((r = read(fd, buf, sizeof buf)) > 0) bytes += r;
      close(fd);
    }
    ++files;
  }
  printf("%ld files %ld bytes\n", files, bytes);
  return 0;
}
