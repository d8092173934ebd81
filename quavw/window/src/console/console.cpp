// The console window: its record, key ring and line discipline, output into
// the cell buffer, painting, resizing and fonts, and the descriptor calls
// (read, write, isatty, tcgetattr, tcsetattr) that reach it.
#include <quavw/console.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/slots.h>
#include "console_int.h"

console_table_rec console_table = {0, 1, {}};
void (*test_hook_extra)(char *buf, unsigned size);
int caret_output_fd = 1;
int key_wait_depth;
void (*display_extra_hook)(void);
void (*key_wait_hook)(void);

namespace {

// The c_cc values follow the order of the V constants. The local flags 0x3B are ISIG, ICANON,
// ECHO, ECHOE and ECHOK, so a new window starts with line editing and echo on. VQUIT is 0, which
// is_cc treats as switched off, and IXON is not set.
const termios default_settings = {0x106, 0x5, 0x30, 0x3B, {3, 0, 8, 24, 4, 10, 17, 26, 19, 0, 0, 0}, 0};
#define SW_INVALIDATE 0x0002

// Adding RING_SLOTS keeps the difference from going negative once the write index has wrapped:
// read 250 and write 3 give (3 - 250 + 255) % 255 = 8 keys.
int ring_count(const console_window *w) { return (w->ring_write - w->ring_read + RING_SLOTS) % RING_SLOTS; }

// Equal indexes mean an empty ring, so one slot stays free and at most 254 keys fit. When the ring
// is full the new key is dropped with a beep and 0 is returned; queued keys are not overwritten.
int ring_push(console_window *w, key_code key) {
  int next = (w->ring_write + 1) % RING_SLOTS;
  if (next == w->ring_read) {
    MessageBeep(MB_OK);
    return 0;
  }
  w->ring[w->ring_write] = key;
  w->ring_write = next;
  return 1;
}

// The caller must know that the ring is not empty: popping an empty one would move the read index
// past the write index and turn old slots into input.
key_code ring_pop(console_window *w) {
  key_code k = w->ring[w->ring_read];
  w->ring_read = (w->ring_read + 1) % RING_SLOTS;
  return k;
}

// A zero entry disables its function, so key 0 matches no control character.
bool is_cc(const console_window *w, int index, key_code v) {
  uint8_t c = w->settings.c_cc[index];
  return c != 0 && v == c;
}

bool ends_line(const console_window *w, key_code k) { return k == '\n' || k == EOF_MARK || is_cc(w, VEOL, k); }

// The ring index where the unterminated tail of typed input begins.
int tail_start(const console_window *w) {
  // Walks back from the newest key to the last line end. With a, newline, b, c in slots 0 to 3 it
  // returns 2. With no line end queued it returns ring_read, and right after a line end it returns
  // ring_write.
  int i = w->ring_write;
  while (i != w->ring_read) {
    int prev = (i - 1 + RING_SLOTS) % RING_SLOTS;
    if (ends_line(w, w->ring[prev])) return i;
    i = prev;
  }
  return i;
}

// If the tail does not begin at the read index, a line end lies before it and a whole line can be
// read. An empty ring gives false.
bool line_complete(const console_window *w) { return tail_start(w) != w->ring_read; }

}  // namespace

// ---------------------------------------------------------------------------
// Records and descriptors

console_window *console_of(HWND hwnd) {
  // The record pointer sits in the window's extra bytes at offset 0. It is zero before on_create
  // stores it and after on_destroy clears it, so callers must cope with null even while the window
  // exists.
  if (!hwnd || !IsWindow(hwnd)) return 0;
  return (console_window *)GetWindowLongA(hwnd, 0);
}

console_window *console_of_fd(int fd) {
  if (fd < 0 || fd >= CONSOLE_FDS) return 0;
  return console_of(console_table.fd[fd]);
}

// The handle is stored unchecked, and 0 unmaps the descriptor. Several descriptors may share one
// window, which is why on_destroy scans the whole table.
int console_map_fd(int fd, HWND hwnd) {
  if (fd < 0 || fd >= CONSOLE_FDS) return 0;
  console_table.fd[fd] = hwnd;
  return 1;
}

extern "C" int isatty(int fd) { return fd >= 0 && fd < CONSOLE_FDS && IsWindow(console_table.fd[fd]) ? 1 : 0; }

int console_size(int *rows, int *cols) {
  console_window *w = console_of_fd(1);
  if (rows) *rows = w ? w->rows : 25;
  if (cols) *cols = w ? w->cols : 80;
  return 0;
}

int console_window_size(HWND hwnd, int *rows, int *cols) {
  console_window *w = console_of(hwnd);
  if (!w) return -1;
  if (rows) *rows = w->rows;
  if (cols) *cols = w->cols;
  return 0;
}

int console_cell_size(int fd, int *width, int *height) {
  console_window *w = console_of_fd(fd);
  if (!w) return 0;
  if (width) *width = w->cell_width;
  if (height) *height = w->cell_height < 0 ? -w->cell_height : w->cell_height;
  return 1;
}

void console_cursor(HWND hwnd, int *pos) {
  console_window *w = console_of(hwnd);
  if (!w || !pos) return;
  pos[0] = w->cursor_column;
  pos[1] = w->cursor_row;
}

int tcgetattr(int fd, termios *t) {
  console_window *w = console_of_fd(fd);
  if (!w || !t) {
    errno = EBADF;
    return -1;
  }
  *t = w->settings;
  return 0;
}

int tcsetattr(int fd, int, const termios *t) {
  console_window *w = console_of_fd(fd);
  if (!w || !t) {
    errno = EBADF;
    return -1;
  }
  // Takes effect from the next key on, whatever the second argument says. Keys already in the ring
  // are not translated or echoed again.
  w->settings = *t;
  return 0;
}

int points_to_pixels(HWND hwnd, int n) {
  console_window *w = console_of(hwnd);
  // A point is 1/72 inch, so at 96 pixels per inch 12 points become 12 * 96 / 72 = 16 pixels.
  // Without a console n comes back unchanged.
  return w ? MulDiv(n, GetDeviceCaps(w->hdc, LOGPIXELSY), 72) : n;
}

int pixels_to_points(HWND hwnd, int n) {
  console_window *w = console_of(hwnd);
  return w ? MulDiv(n, 72, GetDeviceCaps(w->hdc, LOGPIXELSY)) : n;
}

// ---------------------------------------------------------------------------
// Cells and pixels

char *console_row(console_window *w, int row) {
  // The buffer is a circle of max_rows rows, and top_index is the one shown first. With max_rows
  // 50 and top_index 48, screen row 3 is buffer row 51 % 50 = 1. Rows lie max_cols apart, not
  // cols, and have no closing zero.
  return w->buffer + (size_t)((w->top_index + row) % w->max_rows) * (size_t)w->max_cols;
}

uint8_t *console_row_attrs(console_window *w, int row) {
  return w->attrs + (size_t)((w->top_index + row) % w->max_rows) * (size_t)w->max_cols;
}

namespace {

void use_colours(console_window *w, HDC dc, int reverse) {
  SetTextColor(dc, reverse ? w->back_colour : w->text_colour);
  SetBkColor(dc, reverse ? w->text_colour : w->back_colour);
}

// Cells c0..c1-1 of a screen row, drawn in runs of one attribute with every
// character exactly one cell wide.
void draw_cells(console_window *w, HDC dc, int row, int c0, int c1) {
  if (c1 > w->cols) c1 = w->cols;
  if (c0 < 0) c0 = 0;
  if (row < 0 || row >= w->rows || c0 >= c1) return;
  const char *text = console_row(w, row);
  const uint8_t *at = console_row_attrs(w, row);
  // This advance table forces a character into one cell whatever its own width in the font. Its
  // 256 entries are also why a run is cut at 256 cells.
  int dx[256];
  for (int &d : dx) d = w->cell_width;
  int c = c0;
  while (c < c1) {
    int e = c + 1;
    while (e < c1 && at[e] == at[c] && e - c < 256) ++e;
    use_colours(w, dc, at[c]);
    ExtTextOutA(dc, c * w->cell_width, row * w->cell_height, 0, 0, text + c, (UINT)(e - c), dx);
    c = e;
  }
  use_colours(w, dc, w->standout);
}

void mark_dirty(console_window *w, int row) {
  if (row >= 0 && row < w->rows) w->dirty[row] = 1;
}

// Blank cells c0..c1-1 of a screen row in the current attribute; the row is
// drawn at the next display update.
void blank_cells(console_window *w, int row, int c0, int c1) {
  if (row < 0 || row >= w->rows || c0 >= w->max_cols) return;
  if (c1 > w->max_cols) c1 = w->max_cols;
  // Callers clear up to max_cols, beyond the visible cols, so that cleared text does not come back
  // when the window is widened.
  memset(console_row(w, row) + c0, ' ', (size_t)(c1 - c0));
  memset(console_row_attrs(w, row) + c0, (uint8_t)w->standout, (size_t)(c1 - c0));
  mark_dirty(w, row);
}

// Pixels of screen rows top..bottom-1 moved by dy rows, their dirty marks
// with them; the rows that come in are marked for drawing.
void scroll_pixels(console_window *w, int top, int bottom, int dy) {
  RECT rc = {0, top * w->cell_height, w->cols * w->cell_width, bottom * w->cell_height};
  ScrollWindowEx(w->hwnd, 0, dy * w->cell_height, &rc, &rc, 0, 0, SW_INVALIDATE);
  int n = dy < 0 ? -dy : dy;
  if (n >= bottom - top) {
    for (int r = top; r < bottom; ++r) w->dirty[r] = 1;
  } else if (dy < 0) {
    // With top 2, bottom 10 and dy -3, the marks of rows 5 to 9 go to rows 2 to 6, and rows 7 to 9
    // are marked as new. The ranges overlap, hence memmove.
    memmove(w->dirty + top, w->dirty + top + n, (size_t)(bottom - top - n));
    for (int r = bottom - n; r < bottom; ++r) w->dirty[r] = 1;
  } else {
    memmove(w->dirty + top + n, w->dirty + top, (size_t)(bottom - top - n));
    for (int r = top; r < top + n; ++r) w->dirty[r] = 1;
  }
  // What the scroll uncovered is drawn from the cells at the next update.
  RECT in = rc;
  if (dy < 0) in.top = (bottom - n) * w->cell_height;
  else in.bottom = (top + n) * w->cell_height;
  // The uncovered band leaves the update region because the dirty marks already cover it. Other
  // parts that the scroll invalidated, such as pixels hidden behind another window, stay invalid
  // and are left to console_paint.
  ValidateRect(w->hwnd, &in);
}

void set_out_pos(console_window *w) {
  // out_pos is the start of the cursor's row, not the cursor's cell; console_output indexes it by
  // cursor_column. It must be set again after a change of cursor_row or top_index, or output lands
  // in another row.
  w->out_pos = console_row(w, w->cursor_row);
  w->first_row = console_row(w, 0);
  w->last_row = console_row(w, w->rows - 1);
}

void place_caret(console_window *w) {
  if (w->caret_made)
    SetCaretPos(w->cell_width * w->cursor_column, w->cell_height * w->cursor_row + w->caret_top);
  w->caret_stale = 0;
}

void hide_caret(console_window *w) {
  // HideCaret calls add up and need as many ShowCaret calls, so this and show_caret test the same
  // flags and must be used in pairs.
  if (w->caret_made && !w->caret_hidden) HideCaret(w->hwnd);
}

void show_caret(console_window *w) {
  if (w->caret_made && !w->caret_hidden) ShowCaret(w->hwnd);
}

bool display_pending(const console_window *w) {
  if (w->pending_scroll || w->caret_stale) return true;
  for (int r = 0; r < w->rows; ++r)
    if (w->dirty[r]) return true;
  return false;
}

// The whole window up one row: the circular indexes move, no text does; the
// pixels follow at the next display update.
void console_scroll(console_window *w) {
  w->top_index = (w->top_index + 1) % w->max_rows;
  w->bottom_index = (w->bottom_index + 1) % w->max_rows;
  // Counts the rows by which the pixels lag behind. The dirty marks shift at once and so name rows
  // as they will stand after the move, which is why console_flush_display scrolls before it draws
  // marked rows.
  ++w->pending_scroll;
  if (w->rows > 1) memmove(w->dirty, w->dirty + 1, (size_t)(w->rows - 1));
  blank_cells(w, w->rows - 1, 0, w->max_cols);
  set_out_pos(w);
}

void console_newline(console_window *w) {
  w->cursor_column = 0;
  if (w->cursor_row >= w->rows - 1) {
    w->cursor_row = w->rows - 1;
    console_scroll(w);
  } else {
    ++w->cursor_row;
    set_out_pos(w);
  }
}

// Output is drawn at most this often while it streams; waiting for input
// and the message pump draw the rest.
const DWORD FLUSH_INTERVAL = 25;

}  // namespace

// Brings the pixels up to the cells: a pending scroll of the whole window,
// then every row marked changed, then the caret.
void console_flush_display(console_window *w) {
  if (w) w->last_flush = GetTickCount();
  if (display_extra_hook) display_extra_hook();
  if (!w || !w->buffer || !display_pending(w)) return;
  RECT upd;
  if (w->pending_scroll >= w->rows || GetUpdateRect(w->hwnd, &upd, FALSE)) {
    // Too much to move, or a part waits for painting anyway: paint it all.
    w->pending_scroll = 0;
    InvalidateRect(w->hwnd, 0, FALSE);
    // UpdateWindow paints before it returns: console_paint draws the rows from the cells and
    // clears their dirty marks, which leaves just the caret to place.
    UpdateWindow(w->hwnd);
    place_caret(w);
    return;
  }
  hide_caret(w);
  if (w->pending_scroll) {
    // With 24 rows and a pending scroll of 3, the pixels go up 3 rows and rows 21 to 23 come in.
    // console_scroll marked those when it blanked them, so the loop below draws them and their
    // rectangle can be validated.
    int n = w->pending_scroll;
    w->pending_scroll = 0;
    RECT rc = {0, 0, w->cols * w->cell_width, w->rows * w->cell_height};
    ScrollWindowEx(w->hwnd, 0, -n * w->cell_height, &rc, &rc, 0, 0, SW_INVALIDATE);
    RECT in = rc;
    in.top = (w->rows - n) * w->cell_height;
    ValidateRect(w->hwnd, &in);
  }
  for (int r = 0; r < w->rows; ++r)
    if (w->dirty[r]) {
      draw_cells(w, w->hdc, r, 0, w->cols);
      w->dirty[r] = 0;
    }
  place_caret(w);
  show_caret(w);
}

// The pump brings the display up to date at the streaming interval, so that
// long work shows its progress without drawing at every message.
void console_flush_all(void) {
  DWORD now = GetTickCount();
  for (HWND h : console_table.fd) {
    console_window *w = h ? console_of(h) : 0;
    if (w && now - w->last_flush >= FLUSH_INTERVAL) console_flush_display(w);
  }
}

namespace {
// The constructor runs during static initialisation and installs the pump's display hook, so no
// start-up code has to do it. The object holds no data.
struct flush_hook_setter {
  flush_hook_setter() { pump_display_hook = console_flush_all; }
} set_flush_hook;
}  // namespace

int console_output(console_window *w, const char *buf, int n) {
  // Without a buffer the output is discarded but reported as written.
  if (!w || !w->buffer) return n;
  for (int i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)buf[i];
    switch (c) {
      case 7: MessageBeep(MB_OK); break;
      case '\b':
        if (w->cursor_column > w->input_column) {
          if (w->erasing_tab) {
            const char *row = w->out_pos;
            // Steps back over the blanks of a tab: after abc and a tab the cursor is at 8 and goes
            // down to 3, where the cell to the left holds c. A tab stop or input_column also ends
            // the walk.
            do --w->cursor_column;
            while (w->cursor_column > 0 && w->cursor_column % w->tab_width != 0 &&
                   row[w->cursor_column - 1] == ' ' && w->cursor_column > w->input_column);
          } else {
            --w->cursor_column;
          }
        }
        break;
      case '\t':
        // Runs at least once, so a tab typed on a stop goes to the next one: from column 5 it
        // fills 5 to 7, from column 8 it fills 8 to 15.
        do {
          if (w->cursor_column >= w->cols) {
            console_newline(w);
            w->input_column = 0;
          }
          w->out_pos[w->cursor_column] = ' ';
          console_row_attrs(w, w->cursor_row)[w->cursor_column] = (uint8_t)w->standout;
          w->dirty[w->cursor_row] = 1;
          ++w->cursor_column;
        } while (w->cursor_column % w->tab_width != 0);
        break;
      case '\n': console_newline(w); break;
      case '\r': w->cursor_column = 0; break;
      default:
        // The wrap is delayed: a character in the last column leaves cursor_column equal to cols,
        // and the next printed one starts the new row. So 80 characters and a newline take one row
        // of an 80-column window, not two. input_column becomes 0 because the text continues from
        // the left edge.
        if (w->cursor_column >= w->cols) {
          console_newline(w);
          w->input_column = 0;
        }
        w->out_pos[w->cursor_column] = (char)c;
        console_row_attrs(w, w->cursor_row)[w->cursor_column] = (uint8_t)w->standout;
        w->dirty[w->cursor_row] = 1;
        ++w->cursor_column;
        break;
    }
  }
  w->caret_stale = 1;
  if (GetTickCount() - w->last_flush >= FLUSH_INTERVAL) console_flush_display(w);
  return n;
}

void console_move(console_window *w, int row, int column) {
  if (row < 0) row = 0;
  if (row >= w->rows) row = w->rows - 1;
  if (column < 0) column = 0;
  if (column >= w->cols) column = w->cols - 1;
  w->cursor_row = row;
  w->cursor_column = column;
  set_out_pos(w);
  w->caret_stale = 1;
}

void console_clear_eol(console_window *w) { blank_cells(w, w->cursor_row, w->cursor_column, w->max_cols); }

void console_clear_eos(console_window *w) {
  blank_cells(w, w->cursor_row, w->cursor_column, w->max_cols);
  for (int r = w->cursor_row + 1; r < w->rows; ++r) blank_cells(w, r, 0, w->max_cols);
}

void console_clear_screen(console_window *w) {
  // Clears the whole circle, with the rows and columns out of sight. A waiting scroll is dropped
  // because the visible rows are redrawn anyway.
  memset(w->buffer, ' ', w->buffer_size);
  memset(w->attrs, (uint8_t)w->standout, w->buffer_size);
  w->pending_scroll = 0;
  for (int r = 0; r < w->rows; ++r) w->dirty[r] = 1;
  console_move(w, 0, 0);
}

namespace {
void copy_row(console_window *w, int to, int from) {
  memcpy(console_row(w, to), console_row(w, from), (size_t)w->max_cols);
  memcpy(console_row_attrs(w, to), console_row_attrs(w, from), (size_t)w->max_cols);
}
}  // namespace

namespace {

// n rows at the cursor's row removed (up) or inserted: the rows below move
// up or down, n blank rows come in at the bottom or at the cursor, the rows
// pushed past the bottom are lost. At row 0 the circular indexes move
// instead of text.
void move_lines(console_window *w, int n, bool up) {
  int r0 = w->cursor_row;
  if (n <= 0) return;
  // No row from the cursor down would survive the shift, so they are blanked and no pixels move.
  if (n >= w->rows - r0) {
    for (int r = r0; r < w->rows; ++r) blank_cells(w, r, 0, w->max_cols);
  } else {
    // The pixels move now, so they must show the cells first.
    console_flush_display(w);
    hide_caret(w);
    if (r0 == 0) {
      // Moving down by n is moving up by max_rows - n on the circle. With max_rows 50, top_index 0
      // and n 2, step is 48, and the old first row shows as screen row 2, since (48 + 2) % 50 = 0.
      int step = up ? n % w->max_rows : w->max_rows - n % w->max_rows;
      w->top_index = (w->top_index + step) % w->max_rows;
      w->bottom_index = (w->bottom_index + step) % w->max_rows;
    } else if (up) {
      // The order of copying makes sure a row is read before it is overwritten: from the top when
      // moving up, from the bottom when moving down.
      for (int r = r0; r < w->rows - n; ++r) copy_row(w, r, r + n);
    } else {
      for (int r = w->rows - 1; r >= r0 + n; --r) copy_row(w, r, r - n);
    }
    scroll_pixels(w, r0, w->rows, up ? -n : n);
    int first = up ? w->rows - n : r0;
    for (int r = first; r < first + n; ++r) blank_cells(w, r, 0, w->max_cols);
    show_caret(w);
  }
  set_out_pos(w);
}

}  // namespace

void console_delete_lines(console_window *w, int n) { move_lines(w, n, true); }
void console_insert_lines(console_window *w, int n) { move_lines(w, n, false); }

void console_set_standout(console_window *w, int on) {
  w->standout = on ? 1 : 0;
  w->brush = w->standout ? w->reverse_brush : w->normal_brush;
  SelectObject(w->hdc, w->brush);
  use_colours(w, w->hdc, w->standout);
}

void console_caret_show(console_window *w, int show) {
  if (show) {
    // Testing caret_hidden keeps repeated calls from adding to the system's hide count, which
    // would take matching calls to undo.
    if (w->caret_hidden) {
      w->caret_hidden = 0;
      place_caret(w);
      if (w->caret_made) ShowCaret(w->hwnd);
    } else {
      place_caret(w);
    }
  } else if (!w->caret_hidden) {
    if (w->caret_made) HideCaret(w->hwnd);
    w->caret_hidden = 1;
  }
}

void set_console_caret(console_window *w, int percent) {
  // With cells 16 pixels high, 25 percent gives a height of 4 and a caret_top of 12, a bar at the
  // foot of the cell. From 100 up it is the full height, and one pixel is the least.
  int h = percent < 100 ? percent * w->cell_height / 100 : w->cell_height;
  if (h < 1) h = 1;
  w->caret_percent = percent;
  w->caret_height = h;
  w->caret_top = w->cell_height - h;
  if (w->caret_made) {
    // A caret's size is fixed when it is created, so it is made anew, and a new caret stays hidden
    // until ShowCaret.
    DestroyCaret();
    CreateCaret(w->hwnd, 0, w->cell_width, h);
    place_caret(w);
    if (!w->caret_hidden) ShowCaret(w->hwnd);
  }
}

void set_caret_size(int percent) {
  console_window *w = console_of_fd(caret_output_fd);
  if (w) set_console_caret(w, percent);
}

// ---------------------------------------------------------------------------
// Line discipline and the ring's readers

namespace {

void echo_key(console_window *w, key_code v) {
  char c = (char)v;
  console_output(w, &c, 1);
}

}  // namespace

void console_char(console_window *w, key_code v) {
  v &= 0x10FFFF;
  const termios &t = w->settings;
  if (t.c_lflag & ISIG) {
    if (is_cc(w, VINTR, v)) {
      // The signal is recorded, not raised, as this runs inside message handling. In canonical
      // mode the queued input is thrown away and the cursor goes to a new line; otherwise the ring
      // is kept.
      pending_signal = SIGINT;
      if (t.c_lflag & ICANON) {
        w->ring_read = w->ring_write;
        echo_key(w, '\n');
        w->input_column = w->cursor_column;
      }
      return;
    }
    if (is_cc(w, VSUSP, v)) {
      pending_signal = SIGTSTP;
      return;
    }
  }
  if ((t.c_iflag & IXON) && (is_cc(w, VSTOP, v) || is_cc(w, VSTART, v))) return;
  if (!(t.c_lflag & ICANON)) {
    ring_push(w, v);
    return;
  }
  if (v == '\r') {
    if (t.c_iflag & IGNCR) return;
    // Enter arrives as a carriage return. Under the default settings this makes it the newline
    // that ends_line looks for; left as it is, it would not complete a line.
    if (t.c_iflag & ICRNL) v = '\n';
  } else if (v == '\n' && (t.c_iflag & INLCR)) {
    v = '\r';
  }
  int tail = tail_start(w);
  if (is_cc(w, VKILL, v) && (t.c_lflag & ECHOK)) {
    // Cutting back to the tail drops the unfinished line alone: with ls, newline, cat queued, ls
    // and its newline stay readable.
    w->ring_write = tail;
    console_move(w, w->cursor_row, w->input_column);
    console_clear_eol(w);
    return;
  }
  if (is_cc(w, VERASE, v) && (t.c_lflag & ECHOE)) {
    if (w->ring_write == tail) return;
    w->ring_write = (w->ring_write - 1 + RING_SLOTS) % RING_SLOTS;
    // The slot still holds the key after the index has stepped back. Keys of 256 and up were not
    // echoed, so no cell is erased for them. A tab took up several cells, which erasing_tab tells
    // the backspace code.
    key_code gone = w->ring[w->ring_write];
    if (gone >= 0 && gone < 256) {
      w->erasing_tab = gone == '\t';
      console_output(w, "\b \b", 3);
      w->erasing_tab = 0;
    }
    return;
  }
  if (w->ring_write == tail && !w->line_wait) w->input_column = w->cursor_column;
  if (v == '\n' || is_cc(w, VEOL, v)) {
    w->line_wait = 0;
  } else if (is_cc(w, VEOF, v)) {
    w->line_wait = 0;
    // The mark is queued in place of the key and is not echoed. canonical_read ends its read
    // there, with 0 if no character came before it.
    ring_push(w, EOF_MARK);
    return;
  }
  if (!ring_push(w, v)) return;
  // A full ring ends the wait just as a line end does, matching the condition in canonical_read;
  // the reader then empties it without a line end.
  if (ring_count(w) >= RING_SLOTS - 1) w->line_wait = 0;
  if (v < 256 && ((t.c_lflag & ECHO) || (v == '\n' && (t.c_lflag & ECHONL)))) echo_key(w, v);
}

void console_keydown(console_window *w, unsigned vk) {
  // Virtual key codes in these ranges are passed on as named keys. Those of letters and digits,
  // such as 65, are ignored here and come in through on_char.
  if ((vk >= 33 && vk <= 47) || (vk >= 96 && vk <= 185)) console_char(w, QK_NAMED | (key_code)vk);
}

namespace {
struct wait_rec {
  HWND hwnd;
  bool (*cond)(console_window *);
};

// One wait for input: the display brought up to date, the idle hook run,
// then the pump until a message comes, and only up to the message that
// satisfies the waiter (keys queued behind it stay queued, so a burst
// longer than the ring reaches the reader instead of being dropped).
void wait_once(console_window *w, bool (*cond)(console_window *)) {
  ++key_wait_depth;
  if (key_wait_hook) key_wait_hook();
  // With input already queued the display waits (at most the streaming
  // interval) and the next key is taken at once; otherwise it is brought
  // up to date before the wait. Messages left queued by an earlier pass
  // count as seen: WaitMessage would not return for them.
  MSG m;
  if (!PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE)) {
    console_flush_display(w);
    WaitMessage();
  } else if (GetTickCount() - w->last_flush >= FLUSH_INTERVAL) {
    console_flush_display(w);
  }
  wait_rec r = {w->hwnd, cond};
  pump_messages_until([](void *p) -> int {
    // Handling a message may destroy the window and free its record, so the record is looked up
    // from the handle again. A missing one also stops the pump.
    wait_rec *r = (wait_rec *)p;
    console_window *c = console_of(r->hwnd);
    return !c || r->cond(c);
  }, &r);
  --key_wait_depth;
}

bool ring_has_key(console_window *w) { return w->ring_read != w->ring_write; }

}  // namespace

key_code console_read_key(console_window *w) {
  if (!w) return -1;
  HWND h = w->hwnd;
  for (;;) {
    while (w->ring_read != w->ring_write) {
      key_code k = ring_pop(w);
      if (k != EOF_MARK) return k;
    }
    wait_once(w, ring_has_key);
    // The pointer held before the wait may be stale, so it is fetched again; -1 tells the caller
    // that the window is gone.
    if (!(w = console_of(h))) return -1;
  }
}

namespace {

// Waits in the pump until cond holds; 0 when the window went away meanwhile.
console_window *wait_for(console_window *w, bool (*cond)(console_window *)) {
  HWND h = w->hwnd;
  while (!cond(w)) {
    wait_once(w, cond);
    if (!(w = console_of(h))) return 0;
  }
  return w;
}

// A canonical read: one line at most, returned as soon as a whole line (or a
// full ring) is there, typed ahead or not. Named keys never reach it.
int canonical_read(console_window *w, char *buf, unsigned n) {
  for (;;) {
    if (!line_complete(w) && ring_count(w) < RING_SLOTS - 1) w->line_wait = 1;
    w = wait_for(w, [](console_window *c) { return line_complete(c) || ring_count(c) >= RING_SLOTS - 1; });
    if (!w) return 0;
    w->line_wait = 0;
    unsigned got = 0;
    while (got < n && w->ring_read != w->ring_write) {
      key_code k = ring_pop(w);
      if (k == EOF_MARK) return (int)got;
      if (k < 0 || k > 255) continue;
      buf[got++] = (char)k;
      if (ends_line(w, k)) break;
    }
    // No byte was taken, for instance because the ring held just named keys. It waits again, since
    // returning 0 would mean end of file.
    if (got) return (int)got;
  }
}

// Not canonical: waits for the first byte (VMIN of them when it asks for
// more), then takes what the ring holds, up to n.
int raw_read(console_window *w, char *buf, unsigned n) {
  // A VMIN of 0 counts as 1, so this read blocks. With VMIN 4 and n 10 it waits for 4 bytes and
  // goes on while the ring has more; with n 2 it settles for 2.
  unsigned want = w->settings.c_cc[VMIN] > 1 ? w->settings.c_cc[VMIN] : 1;
  if (want > n) want = n;
  unsigned got = 0;
  HWND h = w->hwnd;
  while (got < n) {
    if (w->ring_read == w->ring_write) {
      if (got >= want) break;
      wait_once(w, ring_has_key);
      if (!(w = console_of(h))) return (int)got;
      continue;
    }
    key_code k = ring_pop(w);
    if (k == EOF_MARK || k < 0 || k > 255) continue;
    buf[got++] = (char)k;
  }
  return (int)got;
}

}  // namespace

int window_read(int fd, void *buf, unsigned n) {
  console_window *w = console_of_fd(fd);
  if (!w) {
    errno = EBADF;
    return -1;
  }
  if (n == 0) return 0;
  if (w->settings.c_lflag & ICANON) return canonical_read(w, (char *)buf, n);
  return raw_read(w, (char *)buf, n);
}

int window_write(int fd, const void *buf, unsigned n) {
  console_window *w = console_of_fd(fd);
  if (!w) {
    errno = EBADF;
    return -1;
  }
  return console_output(w, (const char *)buf, (int)n);
}

extern "C" int m_altread(int fd, void *buf, unsigned n) { return window_read(fd, buf, n); }
extern "C" int m_altwrite(int fd, const void *buf, unsigned n) { return window_write(fd, buf, n); }

extern "C" int read_stdin_key(void) {
  console_window *w = console_of_fd(0);
  return w ? console_read_key(w) : 0;
}

key_code curses_read_key(FILE *stream, const termios *t) {
  console_window *w = console_of_fd(fileno(stream));
  if (!w) return -1;
  key_code k = console_read_key(w);
  if (k == 3 && t && (t->c_lflag & ISIG)) raise(SIGINT);
  return k;
}

int push_console_key(int fd, key_code key) {
  console_window *w = console_of_fd(fd);
  // Goes past console_char, so the key is neither echoed nor taken as a control character.
  return w ? ring_push(w, key) : 0;
}

int stdin_key_ready(void) {
  pump_messages();
  console_window *w = console_of_fd(0);
  if (!w) return 0;
  // console_read_key skips the end-of-file marks, so a ring that holds nothing else counts as not
  // ready.
  for (int i = w->ring_read; i != w->ring_write; i = (i + 1) % RING_SLOTS)
    if (w->ring[i] != EOF_MARK) return 1;
  return 0;
}

int console_ring_count(console_window *w) { return ring_count(w); }

// ---------------------------------------------------------------------------
// Fonts, sizes and painting

namespace {

void blank_buffer(console_window *w) {
  memset(w->buffer, ' ', w->buffer_size);
  memset(w->attrs, 0, w->buffer_size);
}

void screen_capacity(console_window *w, int cell_w, int cell_h, int *max_cols, int *max_rows) {
  int width = GetSystemMetrics(SM_CXFULLSCREEN), height = GetSystemMetrics(SM_CYFULLSCREEN);
  // Child windows are left out because Windows keeps a child's identifier, not a menu, in that
  // place.
  if (!(GetWindowLongA(w->hwnd, GWL_STYLE) & WS_CHILD) && GetMenu(w->hwnd)) height -= GetSystemMetrics(SM_CYMENU);
  *max_cols = width / cell_w;
  *max_rows = height / cell_h;
  if (*max_cols < 10) *max_cols = 10;
  if (*max_rows < 1) *max_rows = 1;
}

}  // namespace

int set_console_font(HWND hwnd, const LOGFONTA *font) {
  console_window *w = console_of(hwnd);
  if (!w) return 0;
  LOGFONTA lf;
  if (!font || font->lfHeight == 0) GetObjectA(GetStockObject(OEM_FIXED_FONT), sizeof lf, &lf);
  else lf = *font;
  HFONT f = CreateFontIndirectA(&lf);
  if (!f) return 0;
  HGDIOBJ old = SelectObject(w->hdc, f);
  TEXTMETRICA tm;
  memset(&tm, 0, sizeof tm);
  GetTextMetricsA(w->hdc, &tm);
  int cw = tm.tmMaxCharWidth, ch = tm.tmAscent + tm.tmDescent;
  int max_cols = 0, max_rows = 0;
  if (cw > 0 && ch > 0) screen_capacity(w, cw, ch, &max_cols, &max_rows);
  // When the screen holds as many cells as before, the buffer and its text are kept. Otherwise a
  // blank buffer replaces them and the text is lost.
  bool relayout = !w->buffer || max_cols != w->max_cols || max_rows != w->max_rows;
  char *buffer = 0;
  uint8_t *attrs = 0, *dirty = 0;
  size_t size = (size_t)max_cols * (size_t)max_rows;
  // The new blocks are obtained before the record changes, so that a failure can still leave the
  // old layout in force.
  if (cw > 0 && ch > 0 && relayout) {
    buffer = (char *)malloc(size + (size_t)max_cols);
    attrs = (uint8_t *)malloc(size + (size_t)max_cols);
    dirty = (uint8_t *)calloc((size_t)max_rows + 1, 1);
  }
  if (cw <= 0 || ch <= 0 || (relayout && (!buffer || !attrs || !dirty))) {
    // Nothing changes: the old font and buffer stay.
    free(buffer);
    free(attrs);
    free(dirty);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(w->hdc, old);
    DeleteObject(f);
    return 0;
  }
  if (w->font) DeleteObject(w->font);
  w->font = f;
  w->logfont = lf;
  w->cell_width = cw;
  w->cell_height = ch;
  if (relayout) {
    free(w->buffer);
    free(w->attrs);
    free(w->dirty);
    w->buffer = buffer;
    w->attrs = attrs;
    w->dirty = dirty;
    w->pending_scroll = 0;
    w->buffer_size = (uint32_t)size;
    w->buffer_last = buffer + size - 1;
    w->max_cols = max_cols;
    w->max_rows = max_rows;
    blank_buffer(w);
    if (w->rows > max_rows) w->rows = max_rows;
    if (w->cols > max_cols) w->cols = max_cols;
    if (w->rows < 1) w->rows = 1;
    if (w->cols < 1) w->cols = 1;
    w->top_index = 0;
    w->bottom_index = w->rows - 1;
    if (w->cursor_row >= w->rows) w->cursor_row = w->rows - 1;
    if (w->cursor_column > w->cols) w->cursor_column = w->cols;
    if (w->input_column > w->cursor_column) w->input_column = w->cursor_column;
  }
  set_out_pos(w);
  set_console_caret(w, w->caret_percent ? w->caret_percent : 100);
  InvalidateRect(w->hwnd, 0, TRUE);
  return 1;
}

// The rows on screen are laid out from the buffer's first row again, keeping
// the text that shows and the cursor's row in view.
int resize_console(HWND hwnd, int width, int height) {
  console_window *w = console_of(hwnd);
  if (!w) return 0;
  int cols = width / w->cell_width, rows = height / w->cell_height;
  if (cols < 10) cols = 10;
  if (rows < 1) rows = 1;
  if (cols > w->max_cols) cols = w->max_cols;
  if (rows > w->max_rows) rows = w->max_rows;
  if (cols == w->cols && rows == w->rows) return 0;
  // If the cursor would fall below the new height, rows are dropped from the top: cursor row 20
  // and 10 new rows give a skip of 11, and the cursor ends on row 9.
  int skip = w->cursor_row >= rows ? w->cursor_row - rows + 1 : 0;
  size_t rowbytes = (size_t)w->max_cols;
  // The circle is flattened to start at buffer row 0, and source and target rows share one buffer,
  // so the text goes through a copy. If memory runs out, the resize goes on with blank cells.
  char *text = (char *)malloc(rowbytes * (size_t)w->rows);
  uint8_t *at = (uint8_t *)malloc(rowbytes * (size_t)w->rows);
  int old_rows = w->rows;
  if (text && at)
    for (int r = 0; r < old_rows; ++r) {
      memcpy(text + r * rowbytes, console_row(w, r), rowbytes);
      memcpy(at + r * rowbytes, console_row_attrs(w, r), rowbytes);
    }
  blank_buffer(w);
  if (text && at)
    for (int r = skip; r < old_rows && r - skip < w->max_rows; ++r) {
      memcpy(w->buffer + (r - skip) * rowbytes, text + r * rowbytes, rowbytes);
      memcpy(w->attrs + (r - skip) * rowbytes, at + r * rowbytes, rowbytes);
    }
  free(text);
  free(at);
  w->rows = rows;
  w->cols = cols;
  w->top_index = 0;
  w->bottom_index = rows - 1;
  w->pending_scroll = 0;
  memset(w->dirty, 0, (size_t)w->max_rows);
  w->cursor_row -= skip;
  if (w->cursor_row < 0) w->cursor_row = 0;
  if (w->cursor_column > cols) w->cursor_column = cols;
  if (w->input_column > w->cursor_column) w->input_column = w->cursor_column;
  set_out_pos(w);
  set_console_caret(w, w->caret_percent);
  InvalidateRect(w->hwnd, 0, TRUE);
  return 1;
}

void console_paint(win_message *m) {
  console_window *w = console_of(m->hwnd);
  // Pixels behind the cells (a scroll not yet shown): all of it is painted.
  if (w && w->buffer && display_pending(w)) {
    w->pending_scroll = 0;
    // The marks can be cleared because invalidating before BeginPaint makes the paint rectangle
    // cover the whole client area.
    for (int r = 0; r < w->rows; ++r) w->dirty[r] = 0;
    InvalidateRect(m->hwnd, 0, FALSE);
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m->hwnd, &ps);
  if (w && w->buffer) {
    int r0 = ps.rcPaint.top / w->cell_height;
    // Rounded up so that a partly touched cell is redrawn: with cells 16 high, a bottom of 33
    // gives (33 + 15) / 16 = 3, so row 2 is the last.
    int r1 = (ps.rcPaint.bottom + w->cell_height - 1) / w->cell_height;
    int c0 = ps.rcPaint.left / w->cell_width;
    int c1 = (ps.rcPaint.right + w->cell_width - 1) / w->cell_width;
    for (int r = r0; r < r1 && r < w->rows; ++r) draw_cells(w, dc, r, c0, c1);
  }
  EndPaint(m->hwnd, &ps);
  if (w && w->caret_stale) place_caret(w);
  m->result = 0;
}


// ---------------------------------------------------------------------------
// Creation and the window's handlers

namespace {

int env_size(const char *name, int fallback) {
  const char *s = getenv(name);
  if (!s || !*s) return fallback;
  char *end;
  long v = strtol(s, &end, 10);
  // Trailing text or a value out of range gives -1, which on_create then replaces by its default:
  // 40 is accepted, 40x is not.
  if (*end || v < 1 || v > 100000) return -1;
  return (int)v;
}

void size_console_window(console_window *w) {
  if (w->rows > w->max_rows) w->rows = w->max_rows;
  if (w->cols > w->max_cols) w->cols = w->max_cols;
  LONG style = GetWindowLongA(w->hwnd, GWL_STYLE);
  RECT rc = {0, 0, w->cols * w->cell_width, w->rows * w->cell_height};
  if (style & WS_VSCROLL) rc.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) rc.bottom += GetSystemMetrics(SM_CYHSCROLL);
  bool child = (style & WS_CHILD) != 0;
  // Grows the client size to the outer size with borders, title and menu. The call does not allow
  // for scroll bars, so they were added above.
  AdjustWindowRect(&rc, (DWORD)style, !child && GetMenu(w->hwnd));
  RECT at;
  GetWindowRect(w->hwnd, &at);
  POINT p = {at.left, at.top};
  // GetWindowRect reports screen coordinates, but MoveWindow places a child relative to its
  // parent's client area.
  if (child) ScreenToClient(GetParent(w->hwnd), &p);
  MoveWindow(w->hwnd, p.x, p.y, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  w->caret_height = w->cell_height;
  w->caret_top = 0;
  w->caret_percent = 100;
}

void on_create(win_message *m) {
  HWND h = m->hwnd;
  CREATESTRUCTA *cs = (CREATESTRUCTA *)m->lparam;
  window_init *wi = (window_init *)cs->lpCreateParams;
  // The parameters are locals of create_console_window and are valid just while the window is
  // being created, so the pointer must not be kept.
  const console_params *p = wi ? (const console_params *)wi->more : 0;
  console_window *w = (console_window *)calloc(1, sizeof *w);
  key_code *ring = (key_code *)calloc(RING_SLOTS, sizeof(key_code));
  if (!w || !ring) {
    free(w);
    free(ring);
    m->result = -1;
    return;
  }
  // Stored this early because points_to_pixels and set_console_font find the record through the
  // window handle.
  SetWindowLongA(h, 0, (LONG)w);
  w->settings = default_settings;
  w->hwnd = h;
  w->ring = ring;
  w->tab_width = 8;
  w->caret_percent = 100;
  // This can run on_setfocus before the cell size is known; set_console_caret makes the caret
  // again once the font is set.
  SetFocus(h);
  w->hdc = GetDC(h);
  SetMapMode(w->hdc, MM_TEXT);
  SetWindowOrgEx(w->hdc, 0, 0, 0);
  SetViewportOrgEx(w->hdc, 0, 0, 0);
  SetBkMode(w->hdc, OPAQUE);
  w->text_colour = GetSysColor(COLOR_WINDOWTEXT);
  w->back_colour = GetSysColor(COLOR_WINDOW);
  w->normal_brush = CreateSolidBrush(w->back_colour);
  w->reverse_brush = CreateSolidBrush(w->text_colour);
  console_set_standout(w, 0);
  LOGFONTA lf, *font = 0;
  if (p && p->font) {
    lf = *p->font;
    lf.lfHeight = points_to_pixels(h, lf.lfHeight);
    font = &lf;
  }
  int rows = p ? p->rows : 0, cols = p ? p->cols : 0;
  // Provisional sizes for set_console_font to fit to the screen. The final ones are judged after
  // it, because max_rows and max_cols depend on the font.
  w->rows = rows > 0 ? rows : 25;
  w->cols = cols > 0 ? cols : 80;
  if (!set_console_font(h, font) && !set_console_font(h, 0)) {
    SetWindowLongA(h, 0, 0);
    free(ring);
    free(w);
    m->result = -1;
    return;
  }
  // Sizes from the environment outside what the screen holds give 25 x 80.
  if (rows <= 0) rows = env_size("LINES", 25);
  if (cols <= 0) cols = env_size("COLUMNS", 80);
  if (rows < 1 || rows > w->max_rows) rows = 25;
  if (cols < 1 || cols > w->max_cols) cols = 80;
  w->rows = rows;
  w->cols = cols;
  size_console_window(w);
  w->top_index = 0;
  w->bottom_index = w->rows - 1;
  blank_buffer(w);
  set_out_pos(w);
  // This alters the window class, so other windows of the same class get the cursor too.
  SetClassLongA(h, GCL_HCURSOR, (LONG)LoadCursorA(0, IDC_IBEAM));
  console_hook_register(h);
}

void on_destroy(win_message *m) {
  console_window *w = console_of(m->hwnd);
  // Done even without a record, so that no descriptor keeps a handle that the system may use
  // again.
  for (HWND &fd : console_table.fd)
    if (fd == m->hwnd) fd = 0;
  if (!w) return;
  SetWindowLongA(m->hwnd, 0, 0);
  free(w->ring);
  free(w->buffer);
  free(w->attrs);
  free(w->dirty);
  // Stock objects are selected first, since the brush and font cannot be deleted while the device
  // context holds them.
  SelectObject(w->hdc, GetStockObject(WHITE_BRUSH));
  SelectObject(w->hdc, GetStockObject(SYSTEM_FONT));
  DeleteObject(w->normal_brush);
  DeleteObject(w->reverse_brush);
  if (w->font) DeleteObject(w->font);
  ReleaseDC(m->hwnd, w->hdc);
  free(w);
}

void on_close(win_message *m) {
  DestroyWindow(m->hwnd);
  PostQuitMessage(0);
}

void on_activate(win_message *m) {
  if ((m->wparam & 0xFFFF) != WA_INACTIVE) SetFocus(m->hwnd);
}

void on_setfocus(win_message *m) {
  console_window *w = console_of(m->hwnd);
  if (!w) {
    SetFocus((HWND)m->wparam);
    return;
  }
  // Windows has one caret per message queue, so it is made when the focus comes and destroyed in
  // console_killfocus. caret_made tells the other methods whether it exists.
  w->caret_made = 1;
  CreateCaret(m->hwnd, 0, w->cell_width, w->caret_height);
  place_caret(w);
  if (!w->caret_hidden) ShowCaret(m->hwnd);
}

void on_size(win_message *m) {
  // Other size messages are ignored: minimizing reports a size of zero, which would cut the screen
  // down to 10 by 1 cells.
  if (m->wparam == SIZE_RESTORED || m->wparam == SIZE_MAXIMIZED)
    resize_console(m->hwnd, (int)(m->lparam & 0xFFFF), (int)(m->lparam >> 16));
}

void on_char(win_message *m) {
  console_window *w = console_of(m->hwnd);
  if (w) console_char(w, (key_code)m->wparam);
}

void on_keydown(win_message *m) {
  console_window *w = console_of(m->hwnd);
  if (w) console_keydown(w, m->wparam);
}

void console_handlers(HWND h) {
  set_handler(h, WM_CREATE, on_create);
  set_handler(h, WM_DESTROY, on_destroy);
  set_handler(h, WM_CLOSE, on_close);
  set_handler(h, WM_ACTIVATE, on_activate);
  set_handler(h, WM_SETFOCUS, on_setfocus);
  set_handler(h, WM_KILLFOCUS, console_killfocus);
  set_handler(h, WM_SIZE, on_size);
  set_handler(h, WM_PAINT, console_paint);
  set_handler(h, WM_LBUTTONDOWN, console_lbuttondown);
  set_handler(h, WM_CHAR, on_char);
  set_handler(h, WM_KEYDOWN, on_keydown);
}

}  // namespace

void console_killfocus(win_message *m) {
  console_window *w = console_of(m->hwnd);
  if (!w) return;
  if (w->caret_made) {
    if (!w->caret_hidden) HideCaret(m->hwnd);
    DestroyCaret();
  }
  w->caret_made = 0;
}

void console_lbuttondown(win_message *m) {
  console_window *w = console_of(m->hwnd);
  SetFocus(m->hwnd);
  if (!w) return;
  // The coordinates are signed 16-bit values. The casts keep a negative one negative, and
  // console_move then holds the cursor inside the window.
  int x = (int16_t)(m->lparam & 0xFFFF), y = (int16_t)(m->lparam >> 16);
  console_move(w, y / w->cell_height, x / w->cell_width);
}

HWND create_console_window(const char *title, HWND parent, int y, int x, int rows, int cols,
                           const LOGFONTA *font) {
  console_params params = {rows, cols, font};
  window_init init = {console_handlers, (uint32_t)&params};
  window_spec create = window_template;
  create.param = &init;
  create.instance = app.instance;
  create.parent = parent;
  create.title = title && *title ? title : app.module_name;
  if (parent) {
    create.style = WS_CHILD | WS_BORDER | WS_VSCROLL;
    create.x = x;
    create.y = y;
    // on_create gives the child its real size through size_console_window, once the font is known.
    create.width = 0;
    create.height = 0;
  } else {
    create.style = WS_OVERLAPPEDWINDOW;
  }
  HWND h = create_window(&create, 1, parent ? SW_SHOW : app.show);
  return h && IsWindow(h) ? h : 0;
}
