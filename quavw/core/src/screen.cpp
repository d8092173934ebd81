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
int redraw_every_row;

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

// What each window row of stdscr shows as the core last drew it: a part of
// a buffer line (named by line and text offset: a text record never
// changes, so the same offset is the same text), a "~" or "@" row, or
// something unknown. A redraw keeps the rows that already show what it
// wants, moves rows that show it elsewhere (as a scroll does) and draws
// only the rest.
enum { ROW_UNKNOWN = -3, ROW_AT = -2, ROW_TILDE = -1 };
const uint32_t HELD_TEXT = 0xFFFFFFFEu;   // the held line's text as it was drawn
const int MAX_ROWS = 512;                 // windows taller are drawn row by row
struct row_info {
  int32_t line;
  uint32_t offset;
  int16_t part, ext;
};
row_info rows_shown[MAX_ROWS];
// The held line's text as the rows marked HELD_TEXT show it, and its line.
char held_drawn[LINE_MAX_TEXT];
uint32_t held_drawn_line;
bool selection_shown;     // the last layout drew a selection
// The settings the rows were drawn under; any change forgets them.
struct drawn_under {
  WINDOW *win;
  int lines, cols, maxy, number, list, native, tabstop;
  uint32_t attrs, bkgd;
} under;

void check_drawn_under() {
  drawn_under now = {stdscr, LINES, COLS, stdscr->maxy, opt_number, opt_list, opt_native, tab_stop(),
                     stdscr->attrs, stdscr->bkgd};
  if (memcmp(&now, &under, sizeof now)) {
    forget_screen_rows();
    under = now;
  }
}

void add_text(const char *s) {
  while (*s) waddch(stdscr, (unsigned char)*s++);
}

void forget_row(int y) {
  if (y >= 0 && y < MAX_ROWS) rows_shown[y].line = ROW_UNKNOWN;
}

void touch(int y) {
  stdscr->firstch[y] = 0;
  stdscr->lastch[y] = stdscr->maxx;
}

// The core's own drawing of characters into stdscr from (y, x): each with
// the window's attributes, wrapping after the last column, nothing past the
// last row; the rows written are marked changed and the rest of the last
// one cleared.
struct cell_writer {
  WINDOW *w;
  int y, x, first_row;
  bool per_cell;   // a selection shows: the front end sets attributes per cell
  bool put(unsigned char c) {
    if (x > w->maxx) {
      x = 0;
      ++y;
    }
    if (y > w->maxy) return false;
    if (per_cell) selection_next_cell();
    w->line[y][x++] = c | w->attrs;
    return true;
  }
  // A run of printable characters (not per cell): up to the end of the
  // text or the first other character; the rest of the text after it.
  const unsigned char *run(const unsigned char *p) {
    chtype a = w->attrs;
    while (*p >= ' ' && *p < 127) {
      if (x > w->maxx) {
        x = 0;
        if (++y > w->maxy) return 0;
      }
      chtype *row = w->line[y];
      int room = w->maxx + 1 - x;
      while (room-- > 0 && *p >= ' ' && *p < 127) row[x++] = *p++ | a;
    }
    return p;
  }
  void finish() {
    for (int r = first_row; r <= y && r <= w->maxy; ++r) touch(r);
    if (x <= w->maxx && y <= w->maxy) {
      chtype *row = w->line[y];
      for (int i = x; i <= w->maxx; ++i) row[i] = w->bkgd;
    }
    w->cury = (int16_t)(y > w->maxy ? w->maxy : y);
    w->curx = (int16_t)x;
  }
};

void fill_row(int row, int c) {
  map_line_rows(row, -1, "");
  cell_writer cw = {stdscr, row, 0, row, false};
  if (c) cw.put((unsigned char)c);
  cw.finish();
  if (row < MAX_ROWS) {
    rows_shown[row].line = c == '~' ? ROW_TILDE : c == '@' ? ROW_AT : ROW_UNKNOWN;
    rows_shown[row].part = 0;
  }
}

// A line of the layout being made.
struct planned {
  uint32_t line, offset;
  int row, ext;
  const char *text;   // fetched for its extent (kept in the arena), or NULL
  int from;           // the old row that shows it already, -1 none
};
planned plan[MAX_ROWS];
bool taken[MAX_ROWS];
int source_row[MAX_ROWS];
int holds[MAX_ROWS], where[MAX_ROWS];   // the old row at each row, each old row's row
row_info next_shown[MAX_ROWS];

// Texts fetched while laying out, for drawing them without a second fetch.
char arena[32768];
size_t arena_used;

const char *keep_text(const char *t) {
  size_t n = strlen(t) + 1;
  if (arena_used + n > sizeof arena) return 0;
  char *p = arena + arena_used;
  memcpy(p, t, n);
  arena_used += n;
  return p;
}

// The old rows that begin a line, by text offset.
const int HASH_SIZE = 2 * MAX_ROWS;
int by_offset[HASH_SIZE], next_same[MAX_ROWS];
uint32_t hash_mask = HASH_SIZE - 1;

int hash_of(uint32_t off) { return (int)(((off * 2654435761u) >> 16) & hash_mask); }

bool indexed;          // the hash below is built for this layout
uint32_t laid_top;     // the top line of the last layout

void index_old_rows(int rows) {
  hash_mask = 15;
  while ((int)hash_mask < 2 * rows && (int)hash_mask < HASH_SIZE - 1) hash_mask = hash_mask * 2 + 1;
  for (uint32_t i = 0; i <= hash_mask; ++i) by_offset[i] = -1;
  for (int r = rows - 1; r >= 0; --r) {
    const row_info &ri = rows_shown[r];
    next_same[r] = -1;
    if (ri.line <= 0 || ri.part != 0 || ri.offset == HELD_TEXT) continue;
    int h = hash_of(ri.offset);
    next_same[r] = by_offset[h];
    by_offset[h] = r;
  }
  indexed = true;
}

// Whether old row r begins a whole, untouched showing of the line at
// offset (with the same number when numbers show), not taken yet.
bool shows_line(int r, uint32_t line, uint32_t off, int rows, int after) {
  const row_info &ri = rows_shown[r];
  if (r <= after || ri.line <= 0 || ri.part != 0 || ri.offset != off || taken[r] ||
      (opt_number && (uint32_t)ri.line != line) || r + ri.ext > rows)
    return false;
  for (int i = 1; i < ri.ext; ++i) {
    const row_info &rj = rows_shown[r + i];
    if (rj.line != ri.line || rj.offset != off || rj.part != i || taken[r + i]) return false;
  }
  return true;
}

// An old row below `after` that shows the line (shows_line), the guessed
// row first; -1 none.
int old_row_of(uint32_t line, uint32_t off, int rows, int after = -1, int guess = -1) {
  if (guess >= 0 && guess < rows && shows_line(guess, line, off, rows, after)) return guess;
  if (!indexed) index_old_rows(rows);
  for (int r = by_offset[hash_of(off)]; r >= 0; r = next_same[r])
    if (shows_line(r, line, off, rows, after)) return r;
  return -1;
}

// A window taller than the row records: every line drawn as it comes.
void lay_out_plain(uint32_t cursor, int rows) {
  uint32_t n = line_count();
  static char text[LINE_MAX_TEXT];
  for (;;) {
    int row = 0;
    uint32_t line = visual_state.top_line;
    tilde_rows = 0;
    visual_state.bottom_line = line - 1;
    while (row < rows) {
      if (line > n) {
        fill_row(row++, '~');
        ++tilde_rows;
        continue;
      }
      copy_limited(text, line_text(line), sizeof text);
      int ext = line_extent(text);
      if (ext > rows - row) {
        while (row < rows) fill_row(row++, '@');
        break;
      }
      draw_line(row, (int32_t)line, text);
      row += ext;
      visual_state.bottom_line = line++;
    }
    if (cursor > visual_state.bottom_line && visual_state.top_line < cursor) {
      ++visual_state.top_line;
      continue;
    }
    break;
  }
}

// The common scroll: the old layout showed one row for each of the lines
// from laid_top on, all rows filled, and the window moves by fewer lines
// than it has rows to lines that also take one row each. The rows kept
// move with one winsdelln and only the lines coming in are drawn: what
// lay_out below would do, without its search for the rows to keep.
bool scroll_rows(uint32_t cursor, int rows) {
  uint32_t top = visual_state.top_line, n = line_count();
  if (top == laid_top || !visual_state.row_of_line || rows != stdscr->maxy + 1) return false;
  bool down = top > laid_top;
  uint32_t k32 = down ? top - laid_top : laid_top - top;
  if (k32 >= (uint32_t)rows || top + (uint32_t)rows - 1 > n || cursor < top ||
      cursor > top + (uint32_t)rows - 1)
    return false;
  int k = (int)k32;
  // The old rows: line laid_top + r at row r, one row each, unchanged
  // where they stay.
  for (int r = 0; r < rows; ++r) {
    const row_info &ri = rows_shown[r];
    if (ri.line != (int32_t)(laid_top + (uint32_t)r) || ri.part != 0 || ri.ext != 1) return false;
  }
  int keep0 = down ? k : 0;             // first old row kept
  int new0 = down ? rows - k : 0;       // first row drawn afresh
  for (int r = keep0; r < keep0 + rows - k; ++r)
    if (rows_shown[r].offset != line_offset(laid_top + (uint32_t)r)) return false;
  // The lines coming in must take one row each.
  static char text[LINE_MAX_TEXT];
  arena_used = 0;
  const char *in[MAX_ROWS];
  for (int j = 0; j < k; ++j) {
    get_text(line_offset(top + (uint32_t)(new0 + j)), TF_TEXT, text);
    if (line_extent(text) != 1 || !(in[j] = keep_text(text))) return false;
  }
  wmove(stdscr, 0, 0);
  winsdelln(stdscr, down ? -k : k);
  if (down) memmove(rows_shown, rows_shown + k, (size_t)(rows - k) * sizeof(row_info));
  else memmove(rows_shown + k, rows_shown, (size_t)(rows - k) * sizeof(row_info));
  for (int r = 0; r < rows; ++r) {
    uint32_t line = top + (uint32_t)r;
    if (r >= new0 && r < new0 + k) {
      draw_line(r, (int32_t)line, in[r - new0]);
      rows_shown[r] = {(int32_t)line, line_offset(line), 0, 1};
    } else {
      map_line_rows(r, (int32_t)line, "");
      visual_state.row_of_line[r] = r;
    }
  }
  visual_state.bottom_line = top + (uint32_t)rows - 1;
  tilde_rows = 0;
  laid_top = top;
  return true;
}

// Lays the window out from visual_state.top_line, moving it down while the
// cursor line does not show (one taller than the window shows as "@" rows
// once it is the top line), then brings stdscr's rows to that layout.
void lay_out(uint32_t cursor) {
  int rows = window_rows();
  bool sel = selection_range() != 0;
  if (rows > MAX_ROWS) {
    selection_shown = sel;
    lay_out_plain(cursor, rows);
    return;
  }
  check_drawn_under();
  if (sel || selection_shown || redraw_every_row) forget_screen_rows();
  selection_shown = sel;
  if (scroll_rows(cursor, rows)) return;
  uint32_t n = line_count();
  static char text[LINE_MAX_TEXT];
  int m, tail, tail_kind;
  indexed = false;
  for (int r = 0; r < rows; ++r) taken[r] = false;
  for (;;) {
    arena_used = 0;
    int row = 0;
    uint32_t line = visual_state.top_line;
    m = 0;
    tail_kind = ROW_TILDE;
    // Where the old layout showed the top line: each next line is guessed
    // to follow the last one found.
    int guess = -1;
    if (visual_state.row_of_line && line >= laid_top && line - laid_top < (uint32_t)rows)
      guess = visual_state.row_of_line[line - laid_top];
    while (row < rows && line <= n) {
      uint32_t off = line_offset(line);
      int ext, from = old_row_of(line, off, rows, -1, guess);
      const char *t = 0;
      if (from >= 0) {
        ext = rows_shown[from].ext;
        guess = from + ext;
      } else {
        get_text(off, TF_TEXT, text);
        ext = line_extent(text);
        t = keep_text(text);
      }
      if (ext > rows - row) {
        tail_kind = ROW_AT;
        break;
      }
      plan[m++] = {line, off, row, ext, t, from};
      row += ext;
      ++line;
    }
    tail = row;
    visual_state.bottom_line = line - 1;
    if (cursor > visual_state.bottom_line && visual_state.top_line < cursor) {
      ++visual_state.top_line;
      continue;
    }
    break;
  }
  tilde_rows = tail_kind == ROW_TILDE ? rows - tail : 0;
  laid_top = visual_state.top_line;
  // Which old row each row shows again: whole lines whose old rows come in
  // the same order (so that rows moved in and out bring them into place),
  // then "~" or "@" rows; the rest is drawn afresh.
  for (int r = 0; r < rows; ++r) source_row[r] = -1;
  int last_source = -1;
  for (int i = 0; i < m; ++i) {
    planned &p = plan[i];
    if (p.from >= 0 && (taken[p.from] || p.from <= last_source))
      p.from = old_row_of(p.line, p.offset, rows, last_source);
    if (p.from < 0) continue;
    for (int k = 0; k < p.ext; ++k) {
      source_row[p.row + k] = p.from + k;
      taken[p.from + k] = true;
    }
    last_source = p.from + p.ext - 1;
  }
  for (int r = tail, next = last_source + 1; r < rows; ++r) {
    int from = r >= next && rows_shown[r].line == tail_kind && !taken[r] ? r : -1;
    while (from < 0 && next < rows) {
      if (rows_shown[next].line == tail_kind && !taken[next]) from = next;
      ++next;
    }
    if (from < 0) break;
    source_row[r] = from;
    taken[from] = true;
    next = from + 1;
  }
  // Rows out and in at the places where the kept rows must move, top down:
  // each move leaves the rows above it alone.
  bool can_move = rows == stdscr->maxy + 1, moved = false;
  for (int r = 0; r < rows; ++r) {
    int from = source_row[r];
    if (from < 0) continue;
    int c = moved ? where[from] : from;
    if (c != r && !moved) {
      for (int y = 0; y < rows; ++y) holds[y] = where[y] = y;
      moved = true;
    }
    if (c == r) continue;
    if (c < 0 || !can_move) {
      source_row[r] = -1;
      continue;
    }
    if (c > r) {
      int k = c - r;
      wmove(stdscr, r, 0);
      winsdelln(stdscr, -k);
      for (int y = r; y < c; ++y)
        if (holds[y] >= 0) where[holds[y]] = -1;
      memmove(holds + r, holds + c, (size_t)(rows - c) * sizeof(int));
      for (int y = rows - k; y < rows; ++y) holds[y] = -1;
      for (int y = r; y < rows - k; ++y)
        if (holds[y] >= 0) where[holds[y]] = y;
    } else {
      int k = r - c;
      wmove(stdscr, c, 0);
      winsdelln(stdscr, k);
      for (int y = rows - k; y < rows; ++y)
        if (holds[y] >= 0) where[holds[y]] = -1;
      memmove(holds + c + k, holds + c, (size_t)(rows - c - k) * sizeof(int));
      for (int y = c; y < c + k; ++y) holds[y] = -1;
      for (int y = c + k; y < rows; ++y)
        if (holds[y] >= 0) where[holds[y]] = y;
    }
  }
  for (int r = 0; r < rows; ++r)
    next_shown[r] = source_row[r] >= 0 ? rows_shown[source_row[r]] : row_info{ROW_UNKNOWN, 0, 0, 0};
  memcpy(rows_shown, next_shown, (size_t)rows * sizeof(row_info));
  for (int i = 0; i < m; ++i) {
    const planned &p = plan[i];
    if (source_row[p.row] >= 0) {
      for (int k = 0; k < p.ext; ++k) map_line_rows(p.row + k, (int32_t)p.line, "");
      if (visual_state.row_of_line) visual_state.row_of_line[p.line - visual_state.top_line] = p.row;
      continue;
    }
    const char *t = p.text;
    if (!t) {
      get_text(p.offset, TF_TEXT, text);
      t = text;
    }
    draw_line(p.row, (int32_t)p.line, t);
    for (int k = 0; k < p.ext; ++k) rows_shown[p.row + k] = {(int32_t)p.line, p.offset, (int16_t)k, (int16_t)p.ext};
  }
  for (int r = tail; r < rows; ++r) {
    if (source_row[r] >= 0) map_line_rows(r, -1, "");
    else fill_row(r, tail_kind == ROW_TILDE ? '~' : '@');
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
  for (const unsigned char *p = (const unsigned char *)text; p < (const unsigned char *)end && *p; ++p)
    col += *p >= ' ' && *p < 127 ? 1 : char_width(*p, col);
  return col;
}

int line_extent(const char *text) {
  int w = 0;
  const unsigned char *p = (const unsigned char *)text;
  for (;;) {
    const unsigned char *q = p;
    while (*q >= ' ' && *q < 127) ++q;
    w += (int)(q - p);
    if (!*q) break;
    w += char_width(*q, w);
    p = q + 1;
  }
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
  // Drawn over by someone else than the layout: that row is not known.
  if (win == stdscr) forget_row(y);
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
  if (visual_state.row_of_line && n >= visual_state.top_line && n <= visual_state.bottom_line) {
    int row = visual_state.row_of_line[n - visual_state.top_line];
    bool same = n == held_drawn_line && !strcmp(held_drawn, visual_state.held_text);
    for (int r = row; r >= 0 && r < MAX_ROWS && rows_shown[r].line == (int32_t)n; ++r) {
      if (rows_shown[r].offset != HELD_TEXT) break;
      if (same) rows_shown[r].offset = off;
      else rows_shown[r].line = ROW_UNKNOWN;
    }
  }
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
      (uint32_t)line - visual_state.top_line < MAX_ROWS)
    visual_state.row_of_line[(uint32_t)line - visual_state.top_line] = row;
  if (row < 0 || row > stdscr->maxy) return;
  cell_writer cw = {stdscr, row, 0, row, false};
  if (opt_number && line > 0) {
    char num[16];
    snprintf(num, sizeof num, "%6u  ", (unsigned)line);
    for (const char *q = num; *q; ++q) cw.put((unsigned char)*q);
  }
  selection_start_line(line);
  cw.per_cell = selection_shown;
  int col = 0;
  int ts = tab_stop();
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
    if (*p >= ' ' && *p < 127) {
      if (!cw.per_cell) {
        const unsigned char *q = cw.run(p);
        if (!q) break;
        col += (int)(q - p);
        p = q - 1;
        continue;
      }
      if (!cw.put(*p)) break;
      ++col;
      continue;
    }
    if (*p == '\t' && !opt_list) {
      int w = ts - col % ts;
      for (int i = 0; i < w; ++i) cw.put(' ');
      col += w;
      continue;
    }
    const char *img = char_image(*p);
    for (const char *q = img; *q; ++q) cw.put((unsigned char)*q);
    col += (int)strlen(img);
  }
  cw.per_cell = false;
  if (opt_list && line > 0) cw.put('$');
  selection_end_line();
  cw.finish();
}

void redraw_window(void) {
  if (!curses_up) return;
  if (line_count() == 0) ensure_one_line();
  store_held_line();
  visual_state.pending = 0;
  if (screen_mode == SM_OPEN) {
    const char *t = line_text(visual_state.cursor_line ? visual_state.cursor_line : 1);
    opt_window = line_extent(t);
    apply_window();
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
    int row = visual_state.row_of_line[line - visual_state.top_line];
    draw_line(row, (int32_t)line, visual_state.held_text);
    // The rows show the held text; they are known again once it is stored
    // as it was drawn.
    for (int k = 0; k < ext && row + k < MAX_ROWS; ++k)
      rows_shown[row + k] = {(int32_t)line, HELD_TEXT, (int16_t)k, (int16_t)ext};
    held_drawn_line = line;
    strcpy(held_drawn, visual_state.held_text);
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

void forget_screen_rows(void) {
  for (row_info &r : rows_shown) r.line = ROW_UNKNOWN;
}

void apply_window(void) {
  apply_window_option();
  forget_screen_rows();
}

void repaint_screen(void) {
  if (!curses_up) return;
  forget_screen_rows();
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
