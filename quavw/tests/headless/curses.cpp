// The curses subset of the headless front end: windows of cells, and a
// refresh that copies the editor's window into the terminal model's grid.
// The virtual screen holds what the refreshes left to show, one byte a cell
// (the grid shows no attributes); rows moved by winsdelln move there and in
// the grid as they would on a terminal with line operations, so only rows
// written since the last refresh are copied.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include "../../core/src/core.h"
#include "headless.h"

int LINES, COLS;
WINDOW *stdscr, *curscr;

namespace {

int ended = -1;   // -1 no screen, 1 ended, 0 running
bool echo_on;
struct term_settings prog_mode = {false, false, true, false};
struct term_settings shell_mode = {true, true, true, true};

WINDOW *make_window(int rows, int cols) {
  WINDOW *w = (WINDOW *)calloc(1, sizeof(WINDOW));
  if (!w) return 0;
  w->maxy = (int16_t)(rows - 1);
  w->maxx = (int16_t)(cols - 1);
  w->cells = (chtype *)malloc((size_t)rows * cols * sizeof(chtype));
  w->line = (chtype **)malloc((size_t)rows * sizeof(chtype *));
  w->firstch = (int16_t *)malloc((size_t)rows * sizeof(int16_t));
  w->lastch = (int16_t *)malloc((size_t)rows * sizeof(int16_t));
  if (!w->cells || !w->line || !w->firstch || !w->lastch) return 0;
  w->bkgd = ' ';
  w->vmin = 1;
  w->bottom = (int16_t)(rows - 1);
  for (int r = 0; r < rows; ++r) {
    w->line[r] = w->cells + (size_t)r * cols;
    for (int c = 0; c < cols; ++c) w->line[r][c] = ' ';
    w->firstch[r] = 0;
    w->lastch[r] = (int16_t)(cols - 1);
  }
  return w;
}

template <class T> void reverse(T *a, int i, int j) {
  for (--j; i < j; ++i, --j) {
    T t = a[i];
    a[i] = a[j];
    a[j] = t;
  }
}
// Entries first..last-1 turned so that entry mid comes first.
template <class T> void rotate(T *a, int first, int mid, int last) {
  reverse(a, first, mid);
  reverse(a, mid, last);
  reverse(a, first, last);
}

// The virtual screen, which of its rows the grid does not show yet, and
// the moves of stdscr's rows not yet carried out on it (and on the grid).
unsigned char *virt;
bool *virt_changed;
bool all_changed = true;
int virt_row, virt_col;
struct row_move {
  int top, bottom, n;  // screen rows; n < 0 up, n > 0 down
};
row_move virt_moves[32], grid_moves[32];
int nvirt_moves, ngrid_moves;
bool virt_moves_lost, grid_moves_lost;

// Rows top..bottom of a byte screen moved by n (<0 up), the rows that come
// in blank, with their change flags.
void move_rows(unsigned char *screen, bool *flags, const row_move &m) {
  int k = m.n < 0 ? -m.n : m.n, span = m.bottom - m.top + 1;
  if (k >= span) {
    memset(screen + (size_t)m.top * COLS, ' ', (size_t)span * COLS);
    if (flags)
      for (int y = m.top; y <= m.bottom; ++y) flags[y] = true;
    return;
  }
  size_t keep = (size_t)(span - k) * COLS;
  if (m.n < 0) {
    memmove(screen + (size_t)m.top * COLS, screen + (size_t)(m.top + k) * COLS, keep);
    memset(screen + (size_t)(m.bottom + 1 - k) * COLS, ' ', (size_t)k * COLS);
    if (flags) rotate(flags, m.top, m.top + k, m.bottom + 1);
  } else {
    memmove(screen + (size_t)(m.top + k) * COLS, screen + (size_t)m.top * COLS, keep);
    memset(screen + (size_t)m.top * COLS, ' ', (size_t)k * COLS);
    if (flags) rotate(flags, m.top, m.bottom + 1 - k, m.bottom + 1);
  }
}

void to_virtual(WINDOW *w) {
  if (w == stdscr) {
    if (virt_moves_lost) {
      all_changed = true;
      for (int r = 0; r <= w->maxy; ++r) w->firstch[r] = 0, w->lastch[r] = w->maxx;
    } else {
      for (int i = 0; i < nvirt_moves; ++i) {
        move_rows(virt, virt_changed, virt_moves[i]);
        if (ngrid_moves < 32) grid_moves[ngrid_moves++] = virt_moves[i];
        else grid_moves_lost = true;
      }
    }
    nvirt_moves = 0;
    virt_moves_lost = false;
  }
  for (int r = 0; r <= w->maxy && w->begy + r < LINES; ++r) {
    if (w->lastch[r] < 0) continue;
    int y = w->begy + r;
    unsigned char *out = virt + (size_t)y * COLS + w->begx;
    const chtype *in = w->line[r];
    int last = w->lastch[r] < w->maxx ? w->lastch[r] : w->maxx;
    if (w->begx + last >= COLS) last = COLS - 1 - w->begx;
    for (int c = w->firstch[r] > 0 ? w->firstch[r] : 0; c <= last; ++c) {
      chtype ch = in[c] & A_CHARTEXT;
      out[c] = (unsigned char)(ch ? ch : ' ');
    }
    virt_changed[y] = true;
    w->firstch[r] = (int16_t)(w->maxx + 1);
    w->lastch[r] = -1;
  }
  virt_row = w->begy + w->cury;
  virt_col = w->begx + w->curx;
}

void to_grid() {
  if (all_changed || grid_moves_lost) {
    all_changed = true;
  } else {
    for (int i = 0; i < ngrid_moves; ++i) move_rows(term_grid, 0, grid_moves[i]);
  }
  ngrid_moves = 0;
  grid_moves_lost = false;
  int cols = COLS < term_cols ? COLS : term_cols;
  for (int r = 0; r < LINES && r < term_rows; ++r) {
    if (!all_changed && !virt_changed[r]) continue;
    virt_changed[r] = false;
    memcpy(term_grid + (size_t)r * term_cols, virt + (size_t)r * COLS, (size_t)cols);
  }
  all_changed = false;
  term_move(virt_row, virt_col);
}

void minimize(int sig) { minimize_main_window(sig); }

}  // namespace

WINDOW *initscr(void) {
  LINES = term_rows;
  COLS = term_cols;
  stdscr = make_window(LINES, COLS);
  curscr = make_window(LINES, COLS);
  virt = (unsigned char *)malloc((size_t)LINES * COLS);
  virt_changed = (bool *)calloc((size_t)LINES, sizeof(bool));
  if (virt) memset(virt, ' ', (size_t)LINES * COLS);
  if (!stdscr || !curscr || !virt || !virt_changed) {
    fputs(resolve_text("3139##Failed to allocate required memory.\n"), stderr);
    exit(1);
  }
  ended = 1;
  signal(SIGTSTP, minimize);
  return stdscr;
}

int noecho(void) { echo_on = false; return OK; }
int echo(void) { echo_on = true; return OK; }
int nonl(void) { prog_mode.icrnl = false; return OK; }
int cbreak(void) {
  prog_mode.canonical = false;
  prog_mode.isig = true;
  if (!ended) term_set_mode(&prog_mode);
  return OK;
}
int idlok(WINDOW *, int) { return OK; }
int typeahead(int) { return OK; }
char *longname(void) {
  static char none[] = "";
  return none;
}

int endwin(void) {
  if (ended == 0) {
    term_move(term_rows - 1, 0);
    signal(SIGTSTP, SIG_DFL);
    ended = 1;
  }
  term_set_mode(&shell_mode);
  return OK;
}

int isendwin(void) { return ended; }

void endscreen(void) {
  endwin();
  ended = -1;
}

int reset_prog_mode(void) {
  term_set_mode(&prog_mode);
  return OK;
}
int reset_shell_mode(void) {
  term_set_mode(&shell_mode);
  return OK;
}

int curs_set(int visibility) {
  log_event("cursor %d", visibility);
  return 1;
}

int wmove(WINDOW *win, int y, int x) {
  if (x < 0 || x > win->maxx || y < 0 || y > win->maxy) return ERR;
  win->cury = (int16_t)y;
  win->curx = (int16_t)x;
  return OK;
}

int wclrtoeol(WINDOW *win) {
  int y = win->cury;
  if (y > win->maxy) return ERR;
  for (int x = win->curx; x <= win->maxx; ++x) win->line[y][x] = win->bkgd;
  win->firstch[y] = 0;
  win->lastch[y] = win->maxx;
  return OK;
}

int wclrtobot(WINDOW *win) {
  wclrtoeol(win);
  for (int y = win->cury + 1; y <= win->maxy; ++y) {
    for (int x = 0; x <= win->maxx; ++x) win->line[y][x] = win->bkgd;
    win->firstch[y] = 0;
    win->lastch[y] = win->maxx;
  }
  return OK;
}

void wbkgdset(WINDOW *win, chtype ch) {
  win->attrs = (win->attrs & ~(win->bkgd & A_ATTRIBUTES)) | (ch & A_ATTRIBUTES);
  win->bkgd = ch;
}

int wdelch(WINDOW *win) {
  chtype *row = win->line[win->cury];
  for (int x = win->curx; x < win->maxx; ++x) row[x] = row[x + 1];
  row[win->maxx] = win->bkgd;
  win->firstch[win->cury] = 0;
  win->lastch[win->cury] = win->maxx;
  return OK;
}

int winsch(WINDOW *win, chtype ch) {
  chtype *row = win->line[win->cury];
  for (int x = win->maxx; x > win->curx; --x) row[x] = row[x - 1];
  row[win->curx] = ch | win->attrs;
  win->firstch[win->cury] = 0;
  win->lastch[win->cury] = win->maxx;
  return OK;
}

int winsdelln(WINDOW *win, int n) {
  if (!win) return ERR;
  int top = win->cury, bottom = win->maxy, span = bottom - top + 1;
  if (n == 0 || span <= 0) return OK;
  int k = n > 0 ? n : -n;
  if (k > span) k = span;
  // The rows and their pending changes turn; the rows that come in are
  // blank and changed.
  int mid = n < 0 ? top + k : bottom + 1 - k;
  rotate(win->line, top, mid, bottom + 1);
  rotate(win->firstch, top, mid, bottom + 1);
  rotate(win->lastch, top, mid, bottom + 1);
  int blank0 = n < 0 ? bottom + 1 - k : top;
  for (int y = blank0; y < blank0 + k; ++y) {
    for (int x = 0; x <= win->maxx; ++x) win->line[y][x] = win->bkgd;
    win->firstch[y] = 0;
    win->lastch[y] = win->maxx;
  }
  if (win == stdscr) {
    if (nvirt_moves < 32) virt_moves[nvirt_moves++] = {win->begy + top, win->begy + bottom, n < 0 ? -k : k};
    else virt_moves_lost = true;
  }
  return OK;
}

int wnoutrefresh(WINDOW *win) {
  if (win != curscr) to_virtual(win);
  return OK;
}

int doupdate(void) {
  if (ended == 1) {
    // Line output may have written over the screen: all of it again.
    ended = 0;
    all_changed = true;
    term_set_mode(&prog_mode);
  }
  to_grid();
  return OK;
}

int wrefresh(WINDOW *win) {
  if (win == curscr) all_changed = true;
  wnoutrefresh(win);
  return doupdate();
}

key_code wgetch(WINDOW *win) {
  wrefresh(win);
  key_code k = term_read_key();
  if (echo_on && k >= 0 && k < 256) {
    waddch(win, (chtype)k);
    wrefresh(win);
  }
  return k;
}
