// Mouse selection in the edit window: a click moves the editor's cursor to
// the clicked character, a drag selects from there (drawn in reverse video,
// scrolling while the pointer is above or below the window), and the
// editor's redraw asks here which cells lie in the selection.
#include <stdio.h>
#include <string.h>
#include "main_int.h"
#include "select_int.h"

namespace {

enum { SCROLL_TIMER = 1, SCROLL_MS = 150 };

struct position {
  int32_t line, column;
};

position anchor = {-1, -1}, end_pos = {-1, -1};
int dragging;
int timer_on;
RECT client;
int cell_w = 1, cell_h = 1;

// Drawing state of one redraw.
int active;
uint64_t start_packed, end_packed;
int inside;
chtype saved_attrs;
// The line being drawn: its number, its text, and the byte of the cell
// being drawn (a tab or a ^X image covers several cells of one byte).
int32_t draw_line_no = -1;
char draw_text[2048];
int draw_byte, cells_left, draw_column;
bool in_lines;   // the line lies between the selection's first and last

uint64_t pack(int32_t line, int32_t column) { return (uint64_t)(uint32_t)line * 4096u + ((uint32_t)column & 0x7FF); }

// The editor's cursor as a line and byte offset.
position editor_cursor() {
  position p;
  p.line = (int32_t)visual_state.cursor_line;
  if (visual_state.held_line == visual_state.cursor_line && held_cursor)
    p.column = (int32_t)(held_cursor - visual_state.held_text);
  else
    p.column = (int32_t)(visual_state.cursor_column & 0xFFFF);
  return p;
}

bool visual() { return screen_mode != SM_LINE; }

void normal_attributes() {
  if (stdscr) stdscr->attrs = (uint32_t)opt_attrib & A_ATTRIBUTES;
}

void kill_scroll_timer() {
  if (timer_on && edit_window) KillTimer(edit_window, SCROLL_TIMER);
  timer_on = 0;
}

// The console cursor to the cell under a client point, kept inside the grid.
void console_to_point(int x, int y) {
  console_window *w = console_of(edit_window);
  if (!w) return;
  int row = y < 0 ? 0 : y / cell_h, col = x < 0 ? 0 : x / cell_w;
  if (row >= w->rows) row = w->rows - 1;
  if (col >= w->cols) col = w->cols - 1;
  if (row < 0) row = 0;
  if (col < 0) col = 0;
  console_move(w, row, col);
}

void mouse_to_cursor_now(void *) {
  int pos[2] = {0, 0};
  console_cursor(edit_window, pos);
  int32_t line = row_to_line(pos[1]);
  if (line <= 0 || (uint32_t)line > line_count()) return;
  store_held_line();
  if (visual_state.held_line != (uint32_t)line) load_line((uint32_t)line);
  visual_state.cursor_line = (uint32_t)line;
  int first = first_row_of_line(line);
  int column = (pos[1] - first) * COLS + pos[0] - (opt_number ? 8 : 0) + 1;
  // A click in the number columns is column 1.
  if (column < 1) column = 1;
  cursor_pair c = motion_command('|', column);
  visual_state.cursor_line = cursor_line_of(c);
  visual_state.cursor_column = (uint32_t)(c >> 32);
  if (visual_state.held_line != visual_state.cursor_line) load_line(visual_state.cursor_line);
  position_held_cursor();
  place_cursor();
  wrefresh(stdscr);
}

void refresh_now(void *) { visual_refresh(); }

void end_drag() {
  if (dragging) {
    position c = editor_cursor();
    if (anchor.line == c.line && anchor.column == c.column) anchor = end_pos = {-1, -1};
    else end_pos = c;
  }
  dragging = 0;
  kill_scroll_timer();
  if (GetCapture() == edit_window) ReleaseCapture();
  normal_attributes();
}

void scroll_now(void *p) {
  int key = *(int *)p;
  cursor_pair c = motion_command(key, 1);
  visual_state.cursor_line = cursor_line_of(c);
  visual_state.cursor_column = (uint32_t)(c >> 32);
  visual_refresh();
}

// One line down with the pointer below the window, else one line up.
void auto_scroll(int y) {
  int key = y > client.top ? 10 : 16;
  guarded_call(scroll_now, &key);
}

// The mouse comes back later, once input mode has ended: an ESC ends it,
// and the message is posted again (a few times at most, should input
// outlast them).
int reposted;
bool defer_for_input(UINT msg, WPARAM wp, LPARAM lp) {
  if (!input_mode) {
    reposted = 0;
    return false;
  }
  if (reposted == 0) push_console_key(cur_term ? cur_term->infd : 0, 27);
  if (++reposted <= 20) PostMessageA(edit_window, msg, wp, lp);
  else reposted = 0;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mouse messages of the edit window

void mouse_to_cursor(void) {
  if (!curses_ready()) return;
  guarded_call(mouse_to_cursor_now, 0);
}

void selection_start(void) {
  clear_selection(0);
  console_window *w = console_of(edit_window);
  if (w) {
    cell_w = w->cell_width > 0 ? w->cell_width : 1;
    cell_h = w->cell_height < 0 ? -w->cell_height : w->cell_height;
    if (cell_h <= 0) cell_h = 1;
  }
  anchor = end_pos = editor_cursor();
  dragging = 1;
  kill_scroll_timer();
  GetClientRect(edit_window, &client);
  SetCapture(edit_window);
}

void edit_lbuttondown(win_message *m, msg_handler console_handler) {
  if (defer_for_input(WM_LBUTTONDOWN, m->wparam, m->lparam)) {
    SetFocus(m->hwnd);
    return;
  }
  if (console_handler) console_handler(m);
  if (!curses_ready()) return;
  push_console_key(cur_term ? cur_term->infd : 0, QK_WAKE);
  mouse_to_cursor();
  selection_start();
}

void edit_mousemove(win_message *m) {
  if (!dragging || !visual()) return;
  int x = (int16_t)(m->lparam & 0xFFFF), y = (int16_t)(m->lparam >> 16);
  if (y > client.top && y < client.bottom) {
    kill_scroll_timer();
    console_to_point(x, y);
    mouse_to_cursor();
    guarded_call(refresh_now, 0);
    return;
  }
  if (!timer_on) {
    if (SetTimer(edit_window, SCROLL_TIMER, SCROLL_MS, 0)) timer_on = 1;
    else MessageBoxA(main_window, "Can not set timer", "ERROR", MB_OK | MB_ICONEXCLAMATION);
  }
  auto_scroll(y);
}

void edit_timer(win_message *m) {
  if (m->wparam != SCROLL_TIMER) return;
  if (!dragging || !visual()) {
    kill_scroll_timer();
    return;
  }
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(edit_window, &p);
  auto_scroll(p.y);
}

void edit_lbuttonup(win_message *) { end_drag(); }

void end_selection_drag(void) { end_drag(); }

void drop_selection(void) { anchor = end_pos = {-1, -1}; }

int selection_same_line(void) { return anchor.line == editor_cursor().line; }

void selection_report(char *buf, unsigned size) {
  position c = editor_cursor();
  snprintf(buf, size, "%ld %ld %ld %ld %d %d %ld %ld", (long)anchor.line, (long)anchor.column, (long)end_pos.line,
           (long)end_pos.column, dragging, timer_on, (long)c.line, (long)c.column);
}

// ---------------------------------------------------------------------------
// Selection services of the redraw

int selection_range(void) {
  active = 0;
  if (anchor.line < 0) return 0;
  position c = editor_cursor();
  if (c.line == anchor.line && c.column == anchor.column) return 0;
  position s = anchor, e = c;
  if (e.line < s.line || (e.line == s.line && e.column < s.column)) {
    position t = s;
    s = e, e = t;
  }
  if ((uint32_t)s.line < visual_state.top_line) s = {(int32_t)visual_state.top_line, 0};
  start_packed = pack(s.line, s.column);
  end_packed = pack(e.line, e.column);
  active = 1;
  return 1;
}

int selection_anchor(int32_t *pos) {
  if (anchor.line < 0) return 0;
  if (pos) pos[0] = anchor.line, pos[1] = anchor.column;
  return 1;
}

void selection_start_line(int32_t line) {
  if (line == -1) return;
  draw_line_no = line;
  draw_byte = -1;
  cells_left = 0;
  draw_column = 0;
  draw_text[0] = 0;
  in_lines = active && line > 0 && (uint64_t)line >= start_packed / 4096 && (uint64_t)line <= end_packed / 4096;
  if (!in_lines) return;
  if (visual_state.held_line == (uint32_t)line) snprintf(draw_text, sizeof draw_text, "%s", visual_state.held_text);
  else if ((uint32_t)line <= line_count()) get_line((uint32_t)line, draw_text);
}

// Each cell belongs to a byte of the line: the selection covers the bytes
// from its start to its end, both included, whatever their width on screen.
void selection_next_cell(void) {
  if (!stdscr) return;
  if (cells_left <= 0) {
    ++draw_byte;
    unsigned char c = draw_byte < (int)sizeof draw_text ? (unsigned char)draw_text[draw_byte] : 0;
    int w = c ? char_width(c, draw_column) : 1;
    if (w < 1) w = 1;
    draw_column += w;
    cells_left = w;
  }
  --cells_left;
  bool in = false;
  if (in_lines) {
    uint64_t p = pack(draw_line_no, draw_byte);
    in = p >= start_packed && p <= end_packed;
  }
  if (in && !inside) {
    saved_attrs = stdscr->attrs;
    stdscr->attrs = ((saved_attrs ^ A_STANDOUT) | (stdscr->bkgd & A_ATTRIBUTES)) & A_ATTRIBUTES;
    inside = 1;
  } else if (!in && inside) {
    stdscr->attrs = saved_attrs;
    inside = 0;
  }
}

void selection_attr(chtype attrs) {
  if (!stdscr || !inside) return;
  stdscr->attrs = ((attrs ^ saved_attrs) | (stdscr->bkgd & A_ATTRIBUTES)) & A_ATTRIBUTES;
}

void selection_end_line(void) {
  if (stdscr && inside) stdscr->attrs = saved_attrs;
  inside = 0;
  draw_line_no = -1;
  in_lines = false;
}

void clear_selection(key_code key) {
  if (key == QK_WAKE || anchor.line < 0) return;
  anchor = end_pos = {-1, -1};
  normal_attributes();
  if (visual() && curses_ready()) guarded_call(refresh_now, 0);
}
