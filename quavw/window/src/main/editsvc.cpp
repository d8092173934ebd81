// The services through which window actions bring visual mode up to date:
// after a window action, after a line-mode command run from the window, and
// after the edit window changed size or font.
#include "main_int.h"

void visual_refresh(void) {
  if (!curses_ready()) return;
  if (visual_state.changed) redraw_line(0);
  store_held_line();
  if (visual_state.held_line != visual_state.cursor_line) load_line(visual_state.cursor_line);
  position_held_cursor();
  redraw_window();
  place_cursor();
  wrefresh(stdscr);
  buffer_empty = line_count() == 0;
}

void cursor_to_current_line(void) {
  if (line_count() == 0) {
    ensure_one_line();
    current_line = 1;
  }
  if (current_line == 0) current_line = 1;
  if (visual_state.cursor_line == current_line) load_line(current_line);
  else sync_cursor();
  if (curses_ready()) {
    redraw_window();
    place_cursor();
    wrefresh(stdscr);
  }
}

namespace {
void resize_now(void *) {
  int rows = 0, cols = 0;
  console_window_size(edit_window, &rows, &cols);
  opt_window = rows;
  alloc_row_maps();
  if (!stdscr) return;
  resize_screen(rows, cols);
  apply_window_option();
  if (screen_mode != SM_LINE && isendwin() == 0) {
    repaint_screen();
    visual_refresh();
  }
}
}  // namespace

void resize_editor(void) {
  if (!edit_window) return;
  guarded_call(resize_now, 0);
}

int curses_ready(void) { return stdscr && isendwin() == 0; }
