// The console window: a POSIX terminal drawn in a window, with its ring of
// typed keys, its line discipline and the descriptors mapped to it.
#ifndef QUAVW_CONSOLE_H
#define QUAVW_CONSOLE_H
#include <stdint.h>
#include <stdio.h>
#include <quavw/framework.h>

extern "C" {

struct termios {
  uint16_t c_iflag, c_oflag, c_cflag, c_lflag;
  uint8_t c_cc[12];
  uint16_t c_spare;
};

enum {
  VINTR = 0, VQUIT = 1, VERASE = 2, VKILL = 3, VEOF = 4, VEOL = 5,
  VSTART = 6, VSUSP = 7, VSTOP = 8, VMIN = 9, VTIME = 10, NCCS = 12
};
enum { INLCR = 0x40, IGNCR = 0x80, ICRNL = 0x100, IXON = 0x400 };
enum { OPOST = 0x1, ONLCR = 0x4 };
enum { ISIG = 0x1, ICANON = 0x2, ECHO = 0x8, ECHOE = 0x10, ECHOK = 0x20, ECHONL = 0x40 };
enum { TCSANOW = 0 };

enum { RING_SLOTS = 255, CONSOLE_FDS = 20 };

struct console_table_rec {
  int32_t word;
  int32_t caret_visibility;
  HWND fd[CONSOLE_FDS];
};
extern console_table_rec console_table;

struct console_window {
  termios settings;
  HWND hwnd;
  HDC hdc;
  HBRUSH brush;
  int32_t caret_made, caret_top, caret_height, caret_percent;
  HFONT font;
  int32_t cell_height, cell_width;
  key_code *ring;
  int32_t ring_read, ring_write;
  int32_t input_column;
  int32_t line_wait;
  int32_t tab_width;
  uint32_t buffer_size;
  char *buffer;
  char *buffer_last;
  char *first_row, *last_row, *out_pos;
  int32_t max_cols, max_rows;
  int32_t cols, rows;
  int32_t top_index, bottom_index;
  int32_t cursor_column, cursor_row;
  // Beside the Part's fields: the attribute of each cell (1 reverse), so a
  // repaint shows what was drawn; the colours and brushes of the two
  // attribute states; the font's description; the caret hidden by curs_set.
  uint8_t *attrs;
  int32_t standout;
  COLORREF text_colour, back_colour;
  HBRUSH normal_brush, reverse_brush;
  LOGFONTA logfont;
  int32_t caret_hidden;
  // Drawing is deferred: the rows changed since the last display update,
  // whole-window scrolls not yet done on the pixels, the caret's place.
  uint8_t *dirty;
  int32_t pending_scroll;
  int32_t caret_stale;
  uint32_t last_flush;
  int32_t erasing_tab;
};

struct console_params {
  int32_t rows, cols;
  const LOGFONTA *font;
};

HWND create_console_window(const char *title, HWND parent, int y, int x, int rows, int cols, const LOGFONTA *font);
console_window *console_of(HWND hwnd);
console_window *console_of_fd(int fd);
int console_map_fd(int fd, HWND hwnd);
int isatty(int fd);
int console_window_size(HWND hwnd, int *rows, int *cols);
int console_cell_size(int fd, int *width, int *height);
void console_cursor(HWND hwnd, int *pos);
int window_read(int fd, void *buf, unsigned n);
int window_write(int fd, const void *buf, unsigned n);
int tcgetattr(int fd, termios *t);
int tcsetattr(int fd, int when, const termios *t);
key_code console_read_key(console_window *w);
key_code curses_read_key(FILE *stream, const termios *t);
void set_console_caret(console_window *w, int percent);
int set_console_font(HWND hwnd, const LOGFONTA *font);
int resize_console(HWND hwnd, int width, int height);
int points_to_pixels(HWND hwnd, int n);
int pixels_to_points(HWND hwnd, int n);

// Pixels brought up to the cells (drawing is deferred while output streams).
void console_flush_display(console_window *w);
// What else a display update brings up to date (the main window's bars).
extern void (*display_extra_hook)(void);
void console_flush_all(void);

// Drawing and editing primitives shared with the curses terminal operations.
int console_output(console_window *w, const char *buf, int n);
void console_move(console_window *w, int row, int column);
void console_clear_eol(console_window *w);
void console_clear_eos(console_window *w);
void console_clear_screen(console_window *w);
void console_delete_lines(console_window *w, int n);
void console_insert_lines(console_window *w, int n);
void console_set_standout(console_window *w, int on);
void console_caret_show(console_window *w, int show);
char *console_row(console_window *w, int row);
uint8_t *console_row_attrs(console_window *w, int row);

// The console handlers the main window keeps and calls from its own.
void console_paint(win_message *m);
void console_killfocus(win_message *m);
void console_lbuttondown(win_message *m);

// How many waits for a key are under way (the editor is idle while one
// is), and what runs when one begins.
extern int key_wait_depth;
extern void (*key_wait_hook)(void);

// The test hook: extra lines from the program's own state.
extern void (*test_hook_extra)(char *buf, unsigned size);
}

#endif
