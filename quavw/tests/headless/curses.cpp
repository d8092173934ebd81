// The curses subset of the headless front end: windows of cells, and a
// refresh that copies the editor's window into the terminal model's grid.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include "../../core/src/core.h"
#include "headless.h"

int LINES, COLS;
WINDOW *stdscr, *curscr;

namespace {

// initscr leaves this at 1, so the first doupdate takes the same path as a return from endwin: it
// turns on program mode and repaints every row.
int ended = -1;   // -1 no screen, 1 ended, 0 running
bool echo_on;
// The fields are canonical, echo, isig and icrnl, in that order. Editing these copies does nothing
// to the terminal until term_set_mode installs one of them.
struct term_settings prog_mode = {false, false, true, false};
struct term_settings shell_mode = {true, true, true, true};

WINDOW *make_window(int rows, int cols) {
  WINDOW *w = (WINDOW *)calloc(1, sizeof(WINDOW));
  if (!w) return 0;
  // maxy and maxx are the last valid indexes, not sizes: a 25 by 80 window has 24 and 79.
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

// The virtual screen: what refreshes of windows have left to show, and
// which of its rows the grid does not show yet.
chtype *virt;
bool *virt_changed;
bool all_changed = true;
int virt_row, virt_col;

// Copies each row's changed span, firstch to lastch, shifted by the window's origin and clipped to
// the screen. Rows below maxy are left alone and keep their marks.
void to_virtual(WINDOW *w) {
  for (int r = 0; r <= w->maxy && w->begy + r < LINES; ++r) {
    if (w->lastch[r] < 0) continue;
    int y = w->begy + r;
    for (int c = w->firstch[r]; c <= w->lastch[r] && c <= w->maxx && w->begx + c < COLS; ++c)
      virt[(size_t)y * COLS + w->begx + c] = w->line[r][c];
    virt_changed[y] = true;
    // An empty span: with maxx 79 it becomes 80 to -1, and the negative lastch skips the row until
    // something marks it again.
    w->firstch[r] = (int16_t)(w->maxx + 1);
    w->lastch[r] = -1;
  }
  virt_row = w->begy + w->cury;
  virt_col = w->begx + w->curx;
}

void to_grid() {
  for (int r = 0; r < LINES && r < term_rows; ++r) {
    if (!all_changed && !virt_changed[r]) continue;
    virt_changed[r] = false;
    for (int c = 0; c < COLS && c < term_cols; ++c) {
      // The grid holds plain bytes, so attributes are masked off, and a zero cell shows as a
      // blank.
      chtype ch = virt[(size_t)r * COLS + c] & A_CHARTEXT;
      term_grid[(size_t)r * term_cols + c] = (unsigned char)(ch ? ch : ' ');
    }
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
  virt = (chtype *)malloc((size_t)LINES * COLS * sizeof(chtype));
  virt_changed = (bool *)calloc((size_t)LINES, sizeof(bool));
  if (virt)
    for (int i = 0; i < LINES * COLS; ++i) virt[i] = ' ';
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
    // The cursor goes to the bottom row so that line output continues below the screen's text.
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
  // Takes the old background's attribute bits out of the current ones before adding the new ones.
  // Cells already written keep their look; the clearing calls and wdelch fill with the new
  // background.
  win->attrs = (win->attrs & ~(win->bkgd & A_ATTRIBUTES)) | (ch & A_ATTRIBUTES);
  win->bkgd = ch;
}

int wdelch(WINDOW *win) {
  chtype *row = win->line[win->cury];
  // Left to right, so each cell is read before it is overwritten: deleting at column 1 turns abcd
  // into acd and a background cell.
  for (int x = win->curx; x < win->maxx; ++x) row[x] = row[x + 1];
  row[win->maxx] = win->bkgd;
  win->firstch[win->cury] = 0;
  win->lastch[win->cury] = win->maxx;
  return OK;
}

int winsch(WINDOW *win, chtype ch) {
  chtype *row = win->line[win->cury];
  // Right to left for the same reason as in wdelch: inserting X at column 1 of abcd gives aXbc,
  // and the d is lost. The cursor stays put.
  for (int x = win->maxx; x > win->curx; --x) row[x] = row[x - 1];
  row[win->curx] = ch | win->attrs;
  win->firstch[win->cury] = 0;
  win->lastch[win->cury] = win->maxx;
  return OK;
}

int wnoutrefresh(WINDOW *win) {
  // curscr's own cells are not copied. Refreshing it means redrawing the grid from the virtual
  // screen, which wrefresh asks for through all_changed.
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
  // The refresh comes before the wait, so a screen dump taken while the key is being typed shows
  // the window as it stands.
  wrefresh(win);
  key_code k = term_read_key();
  if (echo_on && k >= 0 && k < 256) {
    waddch(win, (chtype)k);
    wrefresh(win);
  }
  return k;
}
