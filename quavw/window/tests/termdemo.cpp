// A console window on its own: main logs what read returns, in hex, or the
// key codes in non-canonical mode (argument "raw"). A program of the tests.
#include <quavw/console.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

HWND create_main_window(void) {
  HWND h = create_console_window("termdemo", 0, 0, 0, 0, 0, 0);
  for (int fd = 0; fd < 3; ++fd) console_map_fd(fd, h);
  run_loop_at_exit = 0;
  return h;
}

int main(int argc, char **argv) {
  char buf[512];
  for (;;) {
    int n = read(0, buf, sizeof buf);
    printf("read %d:", n);
    for (int i = 0; i < n; ++i) printf(" %02x", (unsigned char)buf[i]);
    printf("\n");
    if (n <= 0) break;
  }
  return 0;
}
