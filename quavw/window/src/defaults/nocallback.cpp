// The program callback of a program that links none: no main window.
#include <quavw/framework.h>

extern int window_no_callback;

HWND create_main_window(void) {
  window_no_callback = 1;
  return 0;
}
