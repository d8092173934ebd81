// Visual mode's screen: set-up, the visual loop, the held line, laying out
// buffer lines in window rows and drawing them, and the switches between
// screen output and line output.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "core.h"

struct visual_state visual_state = {0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 1, 0, 0, {0}, {0}};
char *held_cursor = visual_state.held_text;
int curses_up;
int line_limit = LINE_MAX_TEXT - 1;
int held_extent = 1;
int beep_count;
int line_output_begun;
int held_count_when_drawn;

namespace {
int tilde_rows;           // "~" rows of the last drawing
uint32_t drawn_count;     // line count at the last drawing
char image[8];

int tab_stop() { return opt_tabstop > 0 ? opt_tabstop : 8; }

int window_rows() {
  int rows = opt_window > 0 ? opt_window : 1;
  if (stdscr && rows > stdscr->maxy + 1) rows = stdscr->maxy + 1;
  return rows;
}

void add_text(const char *s) {
  while (*s) waddch(stdscr, (unsigned char)*s++);
}

void fill_row(int row, int c) {
  map_line_rows(row, -1, "");
  wmove(stdscr, row, 0);
  if (c) waddch(stdscr, (chtype)c);
  wclrtoeol(stdscr);
}

// Bottom limit of the layout: the last line that may be drawn.
void lay_out(uint32_t cursor) {
  uint32_t n = line_count();
  int rows = window_rows();
  static char text[LINE_MAX_TEXT];
  for (;;) {
    int row = 0;
    uint32_t line = visual_state.top_line;
    tilde_rows = 0;
    visual_state.bottom_line = line - 1;
    bool full = false;
    selection_range();
    while (row < rows) {
      if (line > n) {
        fill_row(row++, '~');
        ++tilde_rows;
        continue;
      }
      const char *t = line_text(line);
      int ext = line_extent(t);
      if (ext > rows - row) {
        while (row < rows) fill_row(row++, '@');
        full = true;
        break;
      }
      copy_limited(text, t, sizeof text);
      draw_line(row, (int32_t)line, text);
      row += ext;
      visual_state.bottom_line = line;
      ++line;
    }
    (void)full;
    // The cursor line must show; one taller than the window shows as "@"
    // rows once it is the top line.
    if (cursor > visual_state.bottom_line && visual_state.top_line < cursor) {
      ++visual_state.top_line;
      continue;
    }
    break;
  }
}
}  // namespace

int char_width(int c, int column) {
  c &= 0xFF;
  if (c == '\t' && !opt_list) return tab_stop() - column % tab_stop();
  if (c == 0 || opt_native || isprint(c)) return 1;
  return c < 128 ? 2 : 3;
}

const char *char_image(int c) {
  c &= 0xFF;
  if (opt_native || (c && isprint(c))) {
    image[0] = (char)c;
    image[1] = 0;
  } else if (c == 127) {
    strcpy(image, "^?");
  } else if (c < 128) {
    image[0] = '^';
    image[1] = (char)(c + 64);
    image[2] = 0;
  } else {
    static const char hex[] = "0123456789ABCDEF";
    image[0] = '^';
    image[1] = hex[c >> 4];
    image[2] = hex[c & 15];
    image[3] = 0;
  }
  return image;
}

int display_column(const char *text, const char *end) {
  int col = 0;
  for (const char *p = text; p < end && *p; ++p) col += char_width((unsigned char)*p, col);
  return col;
}

int line_extent(const char *text) {
  int w = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p)
    w += (*p >= ' ' && *p < 127 && !opt_native) ? 1 : char_width(*p, w);
  int cols = COLS > 0 ? COLS : 80;
  int v = w + (opt_number ? 8 : 0) - (opt_list ? 0 : 1);
  if (v < 0) v = 0;
  return v / cols + 1;
}

int image_length(const char *text) {
  int n = 0;
  for (const char *p = text; *p; ++p) n += (int)strlen(char_image((unsigned char)*p));
  return n;
}

void add_char_image(int c) { add_text(char_image(c)); }

int waddch(WINDOW *win, chtype ch) {
  if (win->cury > win->maxy) return ERR;
  if (win->curx > win->maxx) {
    win->curx = 0;
    if (++win->cury > win->maxy) return ERR;
  }
  int y = win->cury, x = win->curx;
  win->line[y][x] = (ch & A_CHARTEXT) | (ch & A_ATTRIBUTES) | win->attrs;
  win->firstch[y] = 0;
  win->lastch[y] = win->maxx;
  ++win->curx;
  return OK;
}

void set_line_limit(void) {
  int cols = COLS > 0 ? COLS : 80;
  long limit = (long)cols * (opt_window > 0 ? opt_window : 1);
  line_limit = limit < LINE_MAX_TEXT - 1 ? (int)limit : LINE_MAX_TEXT - 1;
}

int cursor_percent(void) { return opt_cursor; }

void screen_setup(void) {
  initscr();
  noecho();
  nonl();
  cbreak();
  idlok(stdscr, TRUE);
  typeahead(-1);
  curses_up = 1;
  init_window_option();
  set_line_limit();
  if (!alloc_row_maps()) {
    fputs(resolve_text("2004##Not enough memory for screens\n"), stderr);
    exit(1);
  }
  if (!visual_state.row_of_line) {
    visual_state.row_of_line = (int32_t *)calloc(512, sizeof(int32_t));
    if (!visual_state.row_of_line) {
      fputs(resolve_text("2004##Not enough memory for screens\n"), stderr);
      exit(1);
    }
  }
  tag_init();
  copy_limited(opt_term, longname(), OPT_STRING_SIZE);
  opt_attrib = 0;
  opt_errattrib = 0x2000000;
  line_output_begun = 0;
}

void load_line(uint32_t n) {
  visual_state.changed = 0;
  visual_state.pending = 0;
  if (n == 0 || n > line_count()) {
    visual_state.held_text[0] = 0;
    visual_state.held_line = (uint32_t)-1;
    held_cursor = visual_state.held_text;
    return;
  }
  visual_state.held_offset = line_offset(n);
  get_line(n, visual_state.held_text);
  visual_state.held_line = n;
  held_extent = line_extent(visual_state.held_text);
  held_cursor = visual_state.held_text;
}

void store_held_line(void) {
  uint32_t n = visual_state.held_line;
  if (!visual_state.changed || n == (uint32_t)-1 || n == 0 || n > line_count()) {
    visual_state.changed = 0;
    return;
  }
  uint32_t old = line_offset(n);
  uint32_t off = put_line(visual_state.held_text);
  move_marks(old, off);
  set_line_offset(n, off);
  visual_state.changed = 0;
  ++change_count;
  buffer_empty = 0;
}

void held_changed(void) {
  visual_state.changed = 1;
  visual_state.pending = 1;
}

// The editing position within the held line's text.
void clamp_held_cursor(void) {
  char *t = visual_state.held_text;
  size_t len = strlen(t);
  if (held_cursor < t || held_cursor > t + len) held_cursor = held_cursor < t ? t : t + len;
}

int insert_char(int c) {
  clamp_held_cursor();
  char *t = visual_state.held_text;
  int len = (int)strlen(t);
  if (len >= line_limit) {
    report_warning("1945##Line too long");
    return 0;
  }
  memmove(held_cursor + 1, held_cursor, (size_t)(t + len - held_cursor + 1));
  *held_cursor++ = (char)c;
  held_changed();
  return 1;
}

void delete_chars(int n) {
  clamp_held_cursor();
  int left = (int)strlen(held_cursor);
  if (n > left) n = left;
  if (n <= 0) return;
  memmove(held_cursor, held_cursor + n, (size_t)(left - n + 1));
  held_changed();
}

void delete_char(void) { delete_chars(1); }

void position_held_cursor(void) {
  char *t = visual_state.held_text;
  int len = (int)strlen(t);
  int col = (int)(visual_state.cursor_column & 0xFFFF);
  if (len == 0) col = 0;
  else if (col >= len) col = len - 1;
  held_cursor = t + col;
  visual_state.cursor_column = (visual_state.cursor_column & 0xFFFF0000u) | (uint32_t)col;
}

void ensure_one_line(void) {
  if (line_count() == 0) {
    uint32_t off = put_line("");
    insert_line_offset(0, off);
    buffer_empty = 1;
    if (current_line == 0) current_line = 1;
  }
}

uint32_t first_nonblank(uint32_t line) {
  const char *t = line_text(line);
  int i = 0;
  while (is_blank(t[i])) ++i;
  if (!t[i] && i) --i;
  want_column(t, i);
  return (uint32_t)i;
}

void sync_cursor(void) {
  uint32_t n = line_count();
  uint32_t line = current_line;
  if (line == 0) line = n ? 1 : 0;
  if (line > n) line = n;
  visual_state.cursor_line = line ? line : 1;
  uint32_t col = n ? first_nonblank(line) : 0;
  visual_state.cursor_column = ((uint32_t)wanted_column << 16) | col;
}

void draw_line(int row, int32_t line, const char *text) {
  map_line_rows(row, line, text);
  if (line > 0 && visual_state.row_of_line && (uint32_t)line >= visual_state.top_line &&
      (uint32_t)line - visual_state.top_line < 512)
    visual_state.row_of_line[(uint32_t)line - visual_state.top_line] = row;
  wmove(stdscr, row, 0);
  if (opt_number && line > 0) {
    char num[16];
    snprintf(num, sizeof num, "%6u  ", (unsigned)line);
    add_text(num);
  }
  selection_start_line(line);
  int col = 0;
  int ts = tab_stop();
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
    if (*p >= ' ' && *p < 127) {
      selection_next_cell();
      waddch(stdscr, *p);
      ++col;
      continue;
    }
    if (*p == '\t' && !opt_list) {
      int w = ts - col % ts;
      for (int i = 0; i < w; ++i) {
        selection_next_cell();
        waddch(stdscr, ' ');
      }
      col += w;
      continue;
    }
    const char *img = char_image(*p);
    for (const char *q = img; *q; ++q) {
      selection_next_cell();
      waddch(stdscr, (unsigned char)*q);
    }
    col += (int)strlen(img);
  }
  if (opt_list && line > 0) waddch(stdscr, '$');
  selection_end_line();
  if (stdscr->curx <= stdscr->maxx && stdscr->cury <= stdscr->maxy) wclrtoeol(stdscr);
}

void redraw_window(void) {
  if (!curses_up) return;
  if (line_count() == 0) ensure_one_line();
  store_held_line();
  visual_state.pending = 0;
  if (screen_mode == SM_OPEN) {
    const char *t = line_text(visual_state.cursor_line ? visual_state.cursor_line : 1);
    opt_window = line_extent(t);
    apply_window_option();
  }
  uint32_t n = line_count();
  uint32_t cursor = visual_state.cursor_line;
  if (cursor == 0 || cursor > MAX_LINES) cursor = 1;
  if (cursor > n) cursor = n;
  uint32_t top = visual_state.top_line;
  uint32_t scroll = (uint32_t)(opt_scroll > 0 ? opt_scroll : 1);
  if (cursor < top) {
    if (top < 11 || cursor + 10 >= top) top = cursor;
    else top = cursor > scroll ? cursor - scroll : 1;
  } else if (cursor > visual_state.bottom_line &&
             (tilde_rows == 0 || n > drawn_count + (uint32_t)tilde_rows)) {
    uint32_t dist = cursor - visual_state.bottom_line;
    if (dist <= 10) top += dist;
    else top = cursor > scroll ? cursor - scroll : 1;
  }
  if (screen_mode == SM_OPEN) top = cursor;
  if (top < 1) top = 1;
  if (top > n) top = n;
  visual_state.top_line = top;
  visual_state.cursor_line = cursor;
  lay_out(cursor);
  drawn_count = n;
  held_count_when_drawn = (int)n;
  if (visual_state.held_line == cursor) held_extent = line_extent(visual_state.held_text);
}

// The window from a given top line, the cursor left where it is.
void redraw_window_at(uint32_t top) {
  if (!curses_up) return;
  if (line_count() == 0) ensure_one_line();
  store_held_line();
  visual_state.pending = 0;
  uint32_t n = line_count();
  if (top < 1) top = 1;
  if (top > n) top = n;
  visual_state.top_line = top;
  lay_out(top);
  drawn_count = n;
}

int redraw_line(int old_extent) {
  uint32_t line = visual_state.held_line;
  int ext = line_extent(visual_state.held_text);
  int rows = window_rows();
  if (ext > rows) {
    for (int r = 0; r < rows; ++r) fill_row(r, '@');
  } else if (ext == old_extent && screen_mode != SM_OPEN && line >= visual_state.top_line &&
             line <= visual_state.bottom_line && visual_state.row_of_line) {
    draw_line(visual_state.row_of_line[line - visual_state.top_line], (int32_t)line,
              visual_state.held_text);
  } else {
    store_held_line();
    redraw_window();
  }
  visual_state.pending = 0;
  held_extent = ext;
  return ext;
}

void place_cursor(void) {
  uint32_t line = visual_state.cursor_line;
  const char *t = visual_state.held_line == line ? visual_state.held_text : line_text(line);
  const char *at = visual_state.held_line == line ? held_cursor : t + (visual_state.cursor_column & 0xFFFF);
  update_position(line, (uint32_t)(at - t));
  int col = display_column(t, at);
  if (*at) col += char_width((unsigned char)*at, col) - 1;
  if (opt_number) col += 8;
  int cols = COLS > 0 ? COLS : 80;
  int row = 0;
  if (visual_state.row_of_line && line >= visual_state.top_line && line - visual_state.top_line < 512)
    row = visual_state.row_of_line[line - visual_state.top_line];
  row += col / cols;
  col %= cols;
  int rows = window_rows();
  if (row >= rows) row = rows - 1;
  wmove(stdscr, row, col);
}

void move_to_column(int column) {
  const char *t = visual_state.held_text;
  held_cursor = visual_state.held_text + column_offset(column, t);
}

void begin_line_output(void) {
  set_caret_size(opt_cursor);
  if (!line_output_begun) {
    line_output_begun = 1;
    if (curses_up && isendwin() == 0) {
      endwin();
      fputs("\n", stdout);
      fflush(stdout);
    }
  }
}

void reset_line_output(void) { line_output_begun = 0; }

void end_screen_for_output(void) {
  if (curses_up && isendwin() == 0) endwin();
  show_message(0);
}

void repaint_screen(void) {
  if (!curses_up) return;
  stdscr->attrs = (uint32_t)opt_attrib & A_ATTRIBUTES;
  wbkgdset(stdscr, ((uint32_t)opt_attrib & A_ATTRIBUTES) | ' ');
  redraw_window();
  wnoutrefresh(stdscr);
  wrefresh(curscr);
}

void beep(void) {
  ++beep_count;
  if (opt_errorbells) write(1, "\a", 1);
}

cursor_pair beep_key(key_code key, int count) {
  (void)key, (void)count;
  beep();
  return visual_cursor();
}

void quit_visual_mode(void) {
  screen_mode = SM_LINE;
  current_line = visual_state.cursor_line;
}

int read_count_and_key(int *count) {
  int c = mapped_read_key(0);
  *count = -1;
  if (c >= '1' && c <= '9') {
    long v = 0;
    while (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (v > 99999999) v = 99999999;
      c = mapped_read_key(0);
    }
    *count = (int)v;
  }
  return c;
}

void run_visual_key(key_code key, int count) {
  cursor_pair c;
  interrupted = 0;
  if (key >= 0 && key <= 128) {
    c = visual_command_table[key](key, count);
  } else if (key == QK_BACKSPACE) {
    c = motion_command('h', count);
  } else if (key == QK_HOME) {
    c = motion_command('H', count);
  } else if (key == QK_CLEAR) {
    repaint_screen();
    c = visual_cursor();
  } else if (key == -1) {
    show_message("3514##Input read error.");
    editor_exit(1);
  } else {
    beep();
    c = visual_cursor();
  }
  set_visual_cursor(c);
  if (key >= 0 && key <= 128) clear_selection(key);
}

void visual_loop(void) {
  held_cursor = visual_state.held_text;
  visual_state.held_line = (uint32_t)-1;
  enable_menus(1);
  enable_scroll_updates(1);
  reset_line_output();
  if (line_count() == 0) ensure_one_line();
  if (visual_state.cursor_line == 0 || visual_state.cursor_line > line_count()) sync_cursor();
  redraw_window();
  wrefresh(stdscr);
  jmp_buf saved;
  memcpy(saved, error_jump, sizeof saved);
  if (setjmp(error_jump)) {
    // A command error ends only that command.
    if (screen_mode == SM_LINE) {
      memcpy(error_jump, saved, sizeof saved);
      enable_menus(0);
      enable_scroll_updates(0);
      return;
    }
    if (line_count() == 0) ensure_one_line();
    if (visual_state.cursor_line > line_count()) visual_state.cursor_line = line_count();
    if (curses_up && isendwin() != 0) {
      reset_line_output();
      repaint_screen();
    }
  }
  while (screen_mode != SM_LINE) {
    if (line_count() == 0) ensure_one_line();
    if (visual_state.cursor_line == 0) visual_state.cursor_line = 1;
    if (visual_state.cursor_line > line_count()) visual_state.cursor_line = line_count();
    if (visual_state.held_line != visual_state.cursor_line) {
      store_held_line();
      load_line(visual_state.cursor_line);
    }
    position_held_cursor();
    if (visual_state.cursor_line < visual_state.top_line ||
        visual_state.cursor_line > visual_state.bottom_line)
      redraw_window();
    place_cursor();
    reset_line_output();
    int count;
    key_code key = read_count_and_key(&count);
    status_reset(0);
    run_visual_key(key, count);
    if (!mapped_input_pending() && !command_input_pending()) in_group = 0;
    if (visual_state.pending && visual_state.held_line == visual_state.cursor_line)
      redraw_line(held_extent);
    store_held_line();
  }
  memcpy(error_jump, saved, sizeof saved);
  enable_menus(0);
  enable_scroll_updates(0);
}
