// The editor's first main window: one top-level console window titled
// "quav" with descriptors 0-2 on it. Messages go where the line-mode module
// puts them, boxes are message boxes, a visual prompt is read on the last
// row.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/stdio.h>
#include "main_int.h"

HWND edit_window;

HWND create_main_window(void) {
  run_loop_at_exit = 0;
  // ^Z minimises whether or not curses runs.
  signal(SIGTSTP, minimize_main_window);
  HWND h = create_console_window("quav", 0, 0, 0, 0, 0, 0);
  if (!h) {
    notice_box("Cannot create QUAV edit window");
    return 0;
  }
  for (int fd = 0; fd < 3; ++fd) console_map_fd(fd, h);
  m_binmode(stdin, 1);
  edit_window = h;
  return h;
}

void show_pane(int, int) {}
void set_edit_pointer(key_code) {}
void enable_menus(int) {}

void destroy_editor_windows(void) {
  HWND h = main_window ? main_window : edit_window;
  main_window = edit_window = 0;
  if (h && IsWindow(h)) DestroyWindow(h);
}

namespace {

char line[130];

// Pending command text, expansion or repeat text is read first: Return ends
// the line, ESC cancels, and what there is starts the typed line.
int take_pending(int *done) {
  int n = 0;
  *done = 0;
  while (input_stack && n < 127) {
    int c = pop_input_char();
    if (c == '\r' || c == '\n') {
      *done = 1;
      break;
    }
    if (c == 27) {
      *done = -1;
      return 0;
    }
    line[n++] = (char)c;
  }
  line[n] = 0;
  return n;
}

void show_prompt(int prompt, int n) {
  int row = stdscr->maxy;
  wmove(stdscr, row, 0);
  waddch(stdscr, (chtype)prompt);
  for (int i = 0; i < n; ++i) waddch(stdscr, (unsigned char)line[i]);
  wclrtoeol(stdscr);
  wrefresh(stdscr);
}

}  // namespace

char *prompt_line(int prompt) {
  int done;
  int n = take_pending(&done);
  if (done < 0) return 0;
  if (done > 0) return line;
  if (!stdscr || isendwin() != 0) {
    // Line mode: the rest of the line from the console.
    if (!fgets(line + n, (int)sizeof line - n - 1, stdin)) return 0;
    line[strcspn(line, "\r\n")] = 0;
    return line;
  }
  for (;;) {
    show_prompt(prompt, n);
    key_code k = wgetch(stdscr);
    if (k < 0 || k == 27) return 0;
    if (k == '\r' || k == '\n') break;
    if (k == 8 || k == QK_BACKSPACE) {
      if (n == 0) return 0;
      line[--n] = 0;
      continue;
    }
    if (k == 22) k = wgetch(stdscr);
    if (k < 0 || k >= 256) continue;
    if (n < 127) line[n++] = (char)k, line[n] = 0;
  }
  line[n] = 0;
  return line;
}

namespace {
void run_line(void *text) { execute_command((char *)text); }
}  // namespace

void post_command_key(key_code key) {
  if (screen_mode == SM_LINE) {
    char *l = prompt_line(key);
    if (!l) return;
    static char command[2048];
    snprintf(command, sizeof command, "%s", l);
    guarded_call(run_line, command);
    return;
  }
  if (input_mode) {
    char text[2] = {(char)key, 0};
    push_input(INPUT_COMMAND, text, 0);
    push_console_key(0, 27);
    return;
  }
  push_console_key(0, key);
}
