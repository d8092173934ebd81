// The curses library: windows, the terminal modes, the refresh that turns the
// differences between the virtual screen and the physical image into
// terminal operations, and the key reader.
#include <quavw/curses.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>

// Keeps two images of the screen, newscr for what is wanted and curscr for what the terminal
// shows, and sends only the differences. Window calls change cells and widen each row's change
// span; wnoutrefresh copies the spans into newscr, and doupdate compares them with curscr and runs
// operations from the terminal table. Row hashes in SP let the line-operation path recognise rows
// that moved. LINES, COLS, curscr, newscr and cur_term are shared by nearly all of it and must
// agree with SP, so set_term has to follow newterm before anything is drawn; initscr does both.
int LINES = 25, COLS = 80;
WINDOW *stdscr, *curscr, *newscr;
SCREEN *SP;
TERMINAL *cur_term;
int term_params[9];
const terminal_op *terminal_table = console_operations;
int curses_default_lines = 25, curses_default_cols = 80;
extern int caret_output_fd;

namespace {

TERMINAL the_term;
m_sighandler saved_tstp = SIG_DFL;

// Work areas of the refresh with line operations.
struct cost_cell {
  int cost;
  int op;
};
enum { EDIT_MATCH, EDIT_REPLACE, EDIT_INSERT, EDIT_DELETE };
// del_mark is indexed by a row's place before the update, new_mark by its place after it.
enum { MARK_NONE, MARK_INSERT, MARK_REDRAW, MARK_DELETE, MARK_EMPTIED };
cost_cell *costs;
uint8_t *del_mark, *new_mark;
uint32_t *new_hash;
// The table's stride is work_lines + 1, so this must change together with costs.
int work_lines;

// A_DRAWN is a note kept in the physical image about how a cell was sent. It is left out of
// comparisons and hashes, or equal cells would look different.
const chtype CELL_MASK = ~A_DRAWN;

bool same(chtype a, chtype b) { return ((a ^ b) & CELL_MASK) == 0; }

bool have(int op) { return cur_term && cur_term->ops && cur_term->ops[op]; }

void run(int op) {
  if (!have(op)) return;
  // Characters still in the stdio buffer belong before the operation; without the flush a move or
  // clear would overtake them.
  if (SP && SP->output) fflush(SP->output);
  cur_term->ops[op]();
}

// --- Windows --------------------------------------------------------------

WINDOW *make_window(int lines, int cols, int begy, int begx) {
  if (lines <= 0 || cols <= 0) return 0;
  WINDOW *w = (WINDOW *)calloc(1, sizeof *w);
  if (!w) return 0;
  size_t cells = (size_t)lines * (size_t)cols;
  w->cells = (chtype *)malloc(cells * sizeof(chtype));
  w->line = (chtype **)malloc((size_t)lines * sizeof(chtype *));
  w->firstch = (int16_t *)malloc((size_t)lines * sizeof(int16_t));
  w->lastch = (int16_t *)malloc((size_t)lines * sizeof(int16_t));
  if (!w->cells || !w->line || !w->firstch || !w->lastch) {
    // calloc left the pointers not yet set as null, so free_window can take a half-built window.
    free_window(w);
    return 0;
  }
  w->begy = (int16_t)begy;
  w->begx = (int16_t)begx;
  w->maxy = (int16_t)(lines - 1);
  w->maxx = (int16_t)(cols - 1);
  w->bkgd = cur_term ? cur_term->blank : ' ';
  w->vmin = 1;
  w->vtime = 0;
  w->top = 0;
  w->bottom = (int16_t)(lines - 1);
  for (size_t i = 0; i < cells; ++i) w->cells[i] = w->bkgd;
  for (int y = 0; y < lines; ++y) {
    w->line[y] = w->cells + (size_t)y * (size_t)cols;
    // A new window counts as wholly changed, so its first refresh copies every cell.
    w->firstch[y] = 0;
    w->lastch[y] = (int16_t)(cols - 1);
  }
  // The flags are judged against the current LINES and COLS, which is why newterm and
  // resize_screen set those before they make windows. A 25 by 80 window at 0,0 on a screen of that
  // size gets all of right, left, bottom and full, and clears the screen at its first refresh.
  if (begx + cols == COLS) w->flags |= W_RIGHT;
  if (begx == 0) w->flags |= W_LEFT;
  if (begy + lines == LINES) w->flags |= W_BOTTOM;
  if (lines == LINES && cols == COLS && begy == 0 && begx == 0) {
    w->flags |= W_FULL;
    w->mode |= M_CLEAR;
  }
  if (begy < 0 || begx < 0 || begy + lines > LINES || begx + cols > COLS) w->flags |= W_OUTSIDE;
  return w;
}

void mark_all(WINDOW *w) {
  for (int y = 0; y <= w->maxy; ++y) {
    w->firstch[y] = 0;
    w->lastch[y] = w->maxx;
  }
}

// A negative lastch is the test for an unchanged row; firstch past the last column lets the next
// touch_row lower it.
void mark_none(WINDOW *w, int y) {
  w->firstch[y] = (int16_t)COLS;
  w->lastch[y] = -1;
}

// --- Row hashes -----------------------------------------------------------

void row_hash(const chtype *row, int n, uint32_t *h) {
  uint32_t sum = 0, mix = 0;
  for (int i = 0; i < n; ++i) {
    chtype c = row[i] & CELL_MASK;
    sum += c;
    mix ^= c;
    mix = (mix << 1) | (mix >> 31);
  }
  h[0] = sum;
  h[1] = mix;
}

void hash_physical(int y) { row_hash(curscr->line[y], COLS, SP->hashes + 2 * y); }

bool hash_equal(const uint32_t *a, const uint32_t *b) { return a[0] == b[0] && a[1] == b[1]; }

void blank_physical(int y) {
  chtype blank = cur_term->blank;
  for (int x = 0; x < COLS; ++x) curscr->line[y][x] = blank;
  hash_physical(y);
}

// Entries first..last-1 of an array moved by reversals so that entry `mid`
// comes first.
template <class T> void reverse(T *a, int i, int j) {
  for (--j; i < j; ++i, --j) {
    T t = a[i];
    a[i] = a[j];
    a[j] = t;
  }
}
// With first 0, mid 2 and last 5, the entries 0 1 2 3 4 become 1 0 2 3 4, then 1 0 4 3 2, then 2 3
// 4 0 1.
template <class T> void rotate(T *a, int first, int mid, int last) {
  reverse(a, first, mid);
  reverse(a, mid, last);
  reverse(a, first, last);
}

// The physical image's rows first..last-1 rotated so that row `mid` comes
// first, with their change spans and hashes.
void rotate_physical(int first, int mid, int last) {
  // Nothing turns when either part is empty, as when a scroll covers the whole screen; the callers
  // still blank the rows afterwards.
  if (first >= mid || mid >= last) return;
  rotate(curscr->line, first, mid, last);
  rotate(curscr->firstch, first, mid, last);
  rotate(curscr->lastch, first, mid, last);
  // A row's two 32-bit hashes lie side by side, so one 64-bit entry moves the pair together.
  uint64_t *h = (uint64_t *)SP->hashes;
  rotate(h, first, mid, last);
}

// All four areas are obtained before the old ones are freed, so a failure leaves the previous set
// in use. The cost table has an extra row and column for the empty prefix: 25 lines need 26 * 26 =
// 676 cells.
bool alloc_work(int lines) {
  size_t n = (size_t)(lines + 1) * (size_t)(lines + 1);
  cost_cell *c = (cost_cell *)malloc(n * sizeof *c);
  uint8_t *d = (uint8_t *)malloc((size_t)lines + 1);
  uint8_t *m = (uint8_t *)malloc((size_t)lines + 1);
  uint32_t *h = (uint32_t *)malloc(((size_t)lines + 1) * 2 * sizeof(uint32_t));
  if (!c || !d || !m || !h) {
    free(c);
    free(d);
    free(m);
    free(h);
    return false;
  }
  free(costs);
  free(del_mark);
  free(new_mark);
  free(new_hash);
  costs = c;
  del_mark = d;
  new_mark = m;
  new_hash = h;
  work_lines = lines;
  return true;
}

// --- Cursor and attributes ------------------------------------------------

void move_to(int row, int col) {
  if (curscr->cury == row && curscr->curx == col && col >= 0) return;
  mvcur(curscr->cury, curscr->curx, row, col);
}

void set_attrs(uint32_t a) {
  if (cur_term->attrs != a) vidputs(a, 0);
}

// After the last column the console wraps only when the next character
// comes, so the cursor's place is unknown to anything but a character: the
// next operation moves it first.
void advance(int row) {
  ++curscr->curx;
  if (curscr->curx >= COLS && row < LINES - 1) {
    // A column of -1 matches no real column, so move_to and update_row cannot take the cursor as
    // already in place.
    curscr->cury = (int16_t)(row + 1);
    curscr->curx = -1;
  }
}

void write_cell(int row, int col, chtype nc) {
  chtype *oc = &curscr->line[row][col];
  if (row == LINES - 1 && col == COLS - 1) {
    // Writing the last cell would scroll the screen: left unwritten.
    ++curscr->curx;
    return;
  }
  uint32_t a = nc & A_ATTRIBUTES & CELL_MASK;
  chtype mark = 0;
  // Attributes are also sent again when the old cell was marked as the start of a run with other
  // attributes, even if the terminal already has the right ones. The new cell then carries the
  // mark itself.
  if (a != cur_term->attrs || ((*oc & A_DRAWN) && (*oc & A_ATTRIBUTES & CELL_MASK) != a)) {
    vidputs(a, 0);
    mark = A_DRAWN;
  }
  putc((int)(nc & 0xFF), SP->output);
  *oc = nc | mark;
  advance(row);
}

// --- Refresh --------------------------------------------------------------

void update_row(int row) {
  chtype *nl = newscr->line[row], *ol = curscr->line[row];
  int first = newscr->firstch[row], last = newscr->lastch[row];
  if (last > COLS - 1) last = COLS - 1;
  if (first < 0) first = 0;
  chtype blank = cur_term->blank;
  int tail = COLS;
  if (have(OP_CLEAR_EOL)) {
    int t = COLS;
    while (t > 0 && same(nl[t - 1], blank)) --t;
    // Clearing is chosen only if it replaces enough cells. With last at 79, a blank tail from
    // column 20 is cleared, while one from column 77 is written as blanks, since 77 < 77 fails.
    if (t < last - 2) tail = t;
  }
  for (int c = first; c <= last; ++c) {
    if (c >= tail) {
      // The clear reaches the end of the line, so the old row is checked up to COLS and not just
      // to last; an already blank rest costs nothing.
      bool dirty = false;
      for (int x = c; x < COLS; ++x)
        if (!same(ol[x], blank)) {
          dirty = true;
          break;
        }
      if (dirty) {
        move_to(row, c);
        set_attrs(0);
        run(OP_CLEAR_EOL);
        for (int x = c; x < COLS; ++x) ol[x] = blank;
      }
      break;
    }
    if (same(nl[c], ol[c])) continue;
    // Equal cells since the cursor's position: four or fewer are written
    // again rather than paying for a move.
    int at = curscr->cury == row ? curscr->curx : -1;
    if (at >= 0 && at < c && c - at <= 4) {
      for (int x = at; x < c; ++x) write_cell(row, x, nl[x]);
    } else if (at != c) {
      mvcur(curscr->cury, curscr->curx, row, c);
    }
    write_cell(row, c, nl[c]);
  }
}

// The physical rows' hashes are kept up to date whether or not line
// operations are allowed, so that allowing them later compares true values.
void update_changed_rows() {
  for (int y = 0; y < LINES; ++y) {
    // A row without changes is skipped whole; the others have their span emptied and their hash
    // renewed after drawing.
    if (newscr->lastch[y] < 0) continue;
    update_row(y);
    mark_none(newscr, y);
    hash_physical(y);
  }
}

cost_cell &cell(int i, int j) { return costs[i * (work_lines + 1) + j]; }

// Fills an edit-distance table: cell(i, j) is the cheapest way to turn the first i old rows of the
// span into the first j new ones. A match costs 0, a redraw 2, an insertion 3 and a deletion 1; on
// a tie the diagonal step stays. Old rows A B C and new rows B C D cost 4, by deleting A and
// inserting D, against 6 for three redraws.
void row_edit_costs(int first, int last) {
  int n = last - first + 1;
  const uint32_t *oh = SP->hashes;
  cell(0, 0) = {0, EDIT_MATCH};
  for (int i = 1; i <= n; ++i) cell(i, 0) = {i, EDIT_DELETE};
  for (int j = 1; j <= n; ++j) cell(0, j) = {3 * j, EDIT_INSERT};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      bool equal = hash_equal(new_hash + 2 * (first + j - 1), oh + 2 * (first + i - 1));
      cost_cell best = {cell(i - 1, j - 1).cost + (equal ? 0 : 2), equal ? EDIT_MATCH : EDIT_REPLACE};
      int ins = cell(i, j - 1).cost + 3;
      if (ins < best.cost) best = {ins, EDIT_INSERT};
      int del = cell(i - 1, j).cost + 1;
      if (del < best.cost) best = {del, EDIT_DELETE};
      cell(i, j) = best;
    }
}

// Walks the table back from the corner n, n and turns each step into a mark. Old and new spans
// have the same length, so there are as many insertions as deletions, and rows below the span end
// where they began.
void row_edit_trace(int first, int last) {
  int n = last - first + 1;
  for (int y = 0; y < LINES; ++y) del_mark[y] = new_mark[y] = MARK_NONE;
  int i = n, j = n;
  while (i > 0 || j > 0) {
    int op = cell(i, j).op;
    // On the table's edge one side is used up, so only one kind of step is left and neither index
    // goes below zero.
    if (i == 0) op = EDIT_INSERT;
    else if (j == 0) op = EDIT_DELETE;
    switch (op) {
      case EDIT_MATCH: --i, --j; break;
      case EDIT_REPLACE: new_mark[first + --j] = MARK_REDRAW, --i; break;
      case EDIT_INSERT: new_mark[first + --j] = MARK_INSERT; break;
      default: del_mark[first + --i] = MARK_DELETE; break;
    }
  }
  // Rows inserted at the very bottom push nothing down: they are drawn into
  // an emptied physical image instead (emptied once the deletions ran).
  for (int y = LINES - 1; y >= first && new_mark[y] == MARK_INSERT; --y) new_mark[y] = MARK_EMPTIED;
}

// Rows that come in blank take the terminal's attributes: normal ones.
void delete_rows(int row, int n) {
  set_attrs(0);
  move_to(row, 0);
  // When the deletion reaches the bottom no row has to move up, so clearing the rows gives the
  // same result.
  if (row + n >= LINES) {
    for (int y = row; y < LINES; ++y) {
      move_to(y, 0);
      run(OP_CLEAR_EOL);
      blank_physical(y);
    }
    return;
  }
  if (n > 1 && have(OP_DELETE_LINES)) {
    term_params[0] = n;
    run(OP_DELETE_LINES);
  } else {
    for (int k = 0; k < n; ++k) run(OP_DELETE_LINE);
  }
  // The deleted rows turn to the bottom of the image, where their storage is reused for the blank
  // rows that came in.
  rotate_physical(row, row + n, LINES);
  for (int y = LINES - n; y < LINES; ++y) blank_physical(y);
}

void insert_rows(int row, int n) {
  set_attrs(0);
  move_to(row, 0);
  if (n > 1 && have(OP_INSERT_LINES)) {
    term_params[0] = n;
    run(OP_INSERT_LINES);
  } else {
    for (int k = 0; k < n; ++k) run(OP_INSERT_LINE);
  }
  // The last n rows, pushed off the screen, supply the storage for the new ones. They are blanked
  // before update_row runs, so that it compares with what the terminal now shows.
  rotate_physical(row, LINES - n, LINES);
  for (int y = row; y < row + n; ++y) blank_physical(y);
  for (int y = row; y < row + n; ++y) update_row(y);
}

void update_with_line_ops() {
  int first = -1, last = -1;
  for (int y = 0; y < LINES; ++y) {
    if (newscr->lastch[y] >= 0) {
      row_hash(newscr->line[y], COLS, new_hash + 2 * y);
      if (first < 0) first = y;
      last = y;
    } else {
      // An unchanged row inside the span takes the physical hash and so matches its own old row at
      // no cost.
      new_hash[2 * y] = SP->hashes[2 * y];
      new_hash[2 * y + 1] = SP->hashes[2 * y + 1];
    }
  }
  if (first < 0) return;
  row_edit_costs(first, last);
  row_edit_trace(first, last);
  // Deletions run from the bottom up because their marks are old row numbers: removing a lower
  // group leaves the numbers above it valid. Neighbouring rows go in one call.
  for (int y = last; y >= first;) {
    if (del_mark[y] != MARK_DELETE) {
      --y;
      continue;
    }
    int end = y;
    while (y >= first && del_mark[y] == MARK_DELETE) --y;
    delete_rows(y + 1, end - y);
  }
  for (int y = first; y <= last; ++y)
    if (new_mark[y] == MARK_EMPTIED) {
      new_mark[y] = MARK_REDRAW;
      // A_CHARTEXT differs from the blank, so even a blank tail counts as dirty and is cleared.
      for (int x = 0; x < COLS; ++x) curscr->line[y][x] = A_CHARTEXT;
    }
  // From here the marks are final row numbers, so the work goes from the top down: once the rows
  // above are in place, an insertion lands where its mark says.
  for (int y = first; y <= last;) {
    int m = new_mark[y];
    if (m == MARK_NONE) {
      ++y;
      continue;
    }
    int start = y;
    while (y <= last && new_mark[y] == m) ++y;
    for (int r = start; r < y; ++r) {
      // The recorded span was relative to the row that used to be here. After the shifts another
      // physical row may lie beneath, so the whole width is compared.
      newscr->firstch[r] = 0;
      newscr->lastch[r] = (int16_t)(COLS - 1);
    }
    if (m == MARK_INSERT) insert_rows(start, y - start);
    else
      for (int r = start; r < y; ++r) update_row(r);
  }
  for (int y = 0; y < LINES; ++y) {
    if (newscr->lastch[y] >= 0 || new_mark[y] != MARK_NONE) hash_physical(y);
    mark_none(newscr, y);
  }
}

void clear_physical(int row) {
  // The image is blanked at once and the terminal then follows by the widest clear it has; callers
  // must mark newscr's rows for drawing again. Attributes are set to normal first so the cleared
  // cells agree with the image's blank.
  for (int y = row; y < LINES; ++y) blank_physical(y);
  set_attrs(0);
  if (row == 0 && have(OP_CLEAR)) {
    run(OP_CLEAR);
    curscr->cury = curscr->curx = 0;
  } else if (have(OP_CLEAR_EOS)) {
    mvcur(curscr->cury, curscr->curx, row, 0);
    run(OP_CLEAR_EOS);
  } else {
    for (int y = row; y < LINES; ++y) {
      mvcur(curscr->cury, curscr->curx, y, 0);
      run(OP_CLEAR_EOL);
    }
  }
}

// A scroll of the whole screen by n rows (positive: up) done on the physical
// screen; 0 when the terminal cannot.
int scroll_physical(int n) {
  int k = n > 0 ? n : -n;
  if (k == 0) return 1;
  int single = n > 0 ? OP_DELETE_LINE : OP_INSERT_LINE, multi = n > 0 ? OP_DELETE_LINES : OP_INSERT_LINES;
  // A scroll of one row needs the single-row operation; a longer one can use either, the single
  // one being repeated k times.
  if (!(k > 1 && have(multi)) && !have(single)) return 0;
  if (k > LINES) k = LINES;
  set_attrs(0);
  mvcur(curscr->cury, curscr->curx, 0, 0);
  if (k > 1 && have(multi)) {
    term_params[0] = k;
    run(multi);
  } else {
    for (int i = 0; i < k; ++i) run(single);
  }
  if (n > 0) {
    rotate_physical(0, k, LINES);
    for (int y = LINES - k; y < LINES; ++y) blank_physical(y);
  } else {
    rotate_physical(0, LINES - k, LINES);
    for (int y = 0; y < k; ++y) blank_physical(y);
  }
  // The scroll only shifts rows, so what changed in newscr is drawn here, and doupdate skips its
  // own row update.
  update_changed_rows();
  return 1;
}

void apply_modes(int which) {
  // which: 1 input descriptor, 2 output descriptor, 3 both.
  if ((which & 1) && (cur_term->modes & T_IN_CONSOLE)) tcsetattr(cur_term->infd, TCSANOW, &cur_term->prog_mode);
  // One descriptor serving both directions is set once, through the input side.
  if ((which & 2) && (cur_term->modes & T_OUT_CONSOLE) && cur_term->outfd != cur_term->infd)
    tcsetattr(cur_term->outfd, TCSANOW, &cur_term->prog_mode);
}

void save_mode(termios *t) {
  termios in = {}, out = {};
  tcgetattr(cur_term->infd, &in);
  if (tcgetattr(cur_term->outfd, &out) == 0) {
    // Output flags and IXON are taken from the output descriptor, the other input flags from the
    // input one. If the output cannot be queried, the input's settings stand for both.
    in.c_oflag = out.c_oflag;
    in.c_spare = out.c_spare;
    in.c_iflag = (uint16_t)((in.c_iflag & ~IXON) | (out.c_iflag & IXON));
  }
  *t = in;
}

}  // namespace

// --- Set-up and modes -------------------------------------------------------

int def_prog_mode(void) {
  if (!cur_term) return ERR;
  save_mode(&cur_term->prog_mode);
  return OK;
}

int def_shell_mode(void) {
  if (!cur_term) return ERR;
  save_mode(&cur_term->shell_mode);
  return OK;
}

int setupterm(const char *, int infd, int outfd, int *errret) {
  TERMINAL *t = &the_term;
  // There is one static TERMINAL, so a further call wipes the modes and both saved settings.
  memset(t, 0, sizeof *t);
  cur_term = t;
  t->infd = infd;
  t->outfd = outfd;
  t->ops = terminal_table;
  t->blank = ' ';
  t->attrs = 0;
  t->lines = curses_default_lines;
  t->columns = curses_default_cols;
  int rows, cols;
  // Only descriptors within the console table are looked up; if no size is found, the defaults
  // stay.
  if (console_window_size(outfd >= 0 && outfd < CONSOLE_FDS ? console_table.fd[outfd] : 0, &rows, &cols) == 0) {
    t->lines = rows;
    t->columns = cols;
  }
  if (isatty(infd)) t->modes |= T_IN_CONSOLE;
  if (isatty(outfd)) t->modes |= T_OUT_CONSOLE;
  // Both copies start from the settings found now. Later mode calls alter prog_mode, and
  // shell_mode stays as the state that endwin goes back to. The descriptors must be set before
  // this.
  def_shell_mode();
  def_prog_mode();
  // Non-canonical input found at the start is recorded as cbreak if signals are on and as raw if
  // not.
  if (!(t->prog_mode.c_lflag & ICANON)) t->modes |= (t->prog_mode.c_lflag & ISIG) ? T_CBREAK : T_RAW;
  caret_output_fd = outfd;
  if (errret) *errret = 1;
  return OK;
}

SCREEN *newterm(const char *type, FILE *out, FILE *in) {
  setvbuf(in, 0, _IONBF, 0);
  setupterm(type, fileno(in), fileno(out), 0);
  SCREEN *s = (SCREEN *)calloc(1, sizeof *s);
  int lines = cur_term->lines, cols = cur_term->columns;
  if (!s || !alloc_work(lines)) {
    free(s);
    errno = ENOMEM;
    return 0;
  }
  s->input = in;
  s->output = out;
  s->term = cur_term;
  s->typeahead_fd = -1;
  // The windows are made for this screen's size.
  int saved_lines = LINES, saved_cols = COLS;
  // make_window judges its flags by these globals, so they hold the new size only for the two
  // calls and are then put back; set_term makes the size current.
  LINES = lines;
  COLS = cols;
  s->curscr = make_window(lines, cols, 0, 0);
  s->newscr = make_window(lines, cols, 0, 0);
  s->hashes = (uint32_t *)calloc((size_t)lines * 2, sizeof(uint32_t));
  LINES = saved_lines;
  COLS = saved_cols;
  if (!s->curscr || !s->newscr || !s->hashes) {
    free_window(s->curscr);
    free_window(s->newscr);
    free(s->hashes);
    free(s);
    errno = ENOMEM;
    return 0;
  }
  for (int y = 0; y < lines; ++y) row_hash(s->curscr->line[y], cols, s->hashes + 2 * y);
  saved_tstp = signal(SIGTSTP, minimize_main_window);
  if (saved_tstp == SIG_ERR) saved_tstp = SIG_DFL;
  // The terminal's own echo goes off because wgetch echoes by itself when SP->echo is set. The
  // change reaches the terminal through newline_mode below.
  cur_term->prog_mode.c_lflag &= (uint16_t)~ECHO;
  s->echo = 1;
  SCREEN *prev = SP;
  // typeahead works on SP, so the new screen is current just for the set-up.
  SP = s;
  newline_mode();
  typeahead(fileno(in));
  SP = prev;
  // Starting as ended makes the first doupdate set the program modes and clear the screen.
  s->ended = 1;
  return s;
}

SCREEN *set_term(SCREEN *screen) {
  SCREEN *prev = SP;
  if (!screen) return prev;
  SP = screen;
  cur_term = screen->term;
  curscr = screen->curscr;
  newscr = screen->newscr;
  LINES = cur_term->lines;
  COLS = cur_term->columns;
  return prev;
}

WINDOW *initscr(void) {
  SCREEN *s = newterm(0, stdout, stdin);
  const char *term = getenv("TERM");
  if (!term) term = "";
  if (!s) {
    if (errno == ENOMEM) fputs(m_strmsg("3139##Failed to allocate required memory.\n"), stderr);
    else fprintf(stderr, m_strmsg("202##Unknown terminal \"%s\".\n"), term);
    exit(1);
  }
  // newterm has already set cur_term, so the operations can be tested before the screen becomes
  // current.
  if (!have(OP_CLEAR_EOL) || (cur_term->lines >= 2 && !have(OP_MOVE))) {
    fprintf(stderr, m_strmsg("3140##Terminal \"%s\" has insufficent capabilities for Curses.\n"), term);
    exit(1);
  }
  set_term(s);
  // Zero sizes mean the full screen, which is known only after set_term.
  stdscr = newwin(0, 0, 0, 0);
  if (!stdscr) {
    fputs(m_strmsg("3139##Failed to allocate required memory.\n"), stderr);
    exit(1);
  }
  return stdscr;
}

int endwin(void) {
  if (!SP) return ERR;
  // The cursor and attribute clean-up happens once per session, while the flush and the return to
  // the shell's modes are repeated on each call.
  if (!SP->ended) {
    mvcur(curscr->cury, curscr->curx, LINES - 1, 0);
    vidputs(0, 0);
    signal(SIGTSTP, saved_tstp);
    SP->ended = 1;
  }
  fflush(SP->output);
  reset_shell_mode();
  return OK;
}

int isendwin(void) { return SP ? SP->ended : -1; }

void endscreen(void) {
  if (!SP) return;
  endwin();
  if (SP->output) fclose(SP->output);
  delscreen(SP);
}

void delscreen(SCREEN *s) {
  if (!s) return;
  free_window(s->curscr);
  free_window(s->newscr);
  free(s->hashes);
  if (SP == s) {
    // With SP null, later calls such as doupdate return ERR instead of using the freed screen.
    SP = 0;
    curscr = newscr = 0;
  }
  free(s);
}

int reset_prog_mode(void) {
  if (!cur_term) return ERR;
  apply_modes(3);
  return OK;
}

int reset_shell_mode(void) {
  if (!cur_term) return ERR;
  if (cur_term->modes & T_IN_CONSOLE) tcsetattr(cur_term->infd, TCSANOW, &cur_term->shell_mode);
  if ((cur_term->modes & T_OUT_CONSOLE) && cur_term->outfd != cur_term->infd)
    tcsetattr(cur_term->outfd, TCSANOW, &cur_term->shell_mode);
  return OK;
}

// Input comes byte by byte, with signal keys still working: ICANON goes off, ISIG on, and VMIN 1
// with VTIME 0 makes a read wait for one byte. Only input settings change, so only that descriptor
// is set.
int cbreak(void) {
  if (!cur_term) return ERR;
  termios &p = cur_term->prog_mode;
  p.c_lflag = (uint16_t)((p.c_lflag | ISIG) & ~(ICANON | 0x200));
  p.c_iflag |= (uint16_t)(cur_term->shell_mode.c_iflag & 0x14C0);
  if (cur_term->modes & T_NEWLINE) p.c_iflag |= ICRNL;
  p.c_cc[VMIN] = 1;
  p.c_cc[VTIME] = 0;
  cur_term->modes = (cur_term->modes & ~T_RAW) | T_CBREAK;
  apply_modes(1);
  return OK;
}

int nonl(void) {
  if (!cur_term) return ERR;
  cur_term->prog_mode.c_iflag &= (uint16_t)~ICRNL;
  cur_term->prog_mode.c_oflag &= (uint16_t)~ONLCR;
  cur_term->modes &= ~T_NEWLINE;
  apply_modes(3);
  return OK;
}

int newline_mode(void) {
  if (!cur_term) return ERR;
  cur_term->prog_mode.c_iflag |= ICRNL;
  cur_term->prog_mode.c_oflag |= OPOST | ONLCR;
  cur_term->modes |= T_NEWLINE;
  apply_modes(3);
  return OK;
}

int echo(void) {
  if (!SP) return ERR;
  SP->echo = 1;
  return OK;
}

int noecho(void) {
  if (!SP) return ERR;
  SP->echo = 0;
  return OK;
}

// The permission is kept on curscr for the whole screen, whichever window is passed. Both
// single-row operations are required because delete_rows and insert_rows fall back on them.
int idlok(WINDOW *, int on) {
  if (!curscr) return ERR;
  if (on && have(OP_DELETE_LINE) && have(OP_INSERT_LINE)) curscr->mode |= M_IDLOK;
  else curscr->mode &= ~(uint32_t)M_IDLOK;
  return OK;
}

int typeahead(int fd) {
  if (!SP) return ERR;
  SP->typeahead_fd = fd;
  SP->typeahead_console = fd >= 0 && isatty(fd);
  return OK;
}

char *longname(void) {
  static char none[1];
  return none;
}

// A value outside 0 to 2 changes nothing but still returns the current visibility. The return
// value lets wrefresh hide the cursor and put it back.
int curs_set(int visibility) {
  int prev = console_table.caret_visibility;
  int op = visibility == 0 ? OP_CURSOR_INVISIBLE : visibility == 1 ? OP_CURSOR_NORMAL
                                                 : visibility == 2 ? OP_CURSOR_VISIBLE : -1;
  if (op >= 0 && have(op)) {
    run(op);
    console_table.caret_visibility = visibility;
  }
  return prev;
}

// The windows of the new size are made before the old ones go, so that a
// shortage leaves the screen as it was.
int resize_screen(int lines, int columns) {
  if (!SP || lines < 1 || columns < 1) return 0;
  int saved_lines = LINES, saved_cols = COLS;
  LINES = lines;
  COLS = columns;
  WINDOW *s = make_window(lines, columns, 0, 0);
  WINDOW *c = make_window(lines, columns, 0, 0);
  WINDOW *n = make_window(lines, columns, 0, 0);
  uint32_t *h = (uint32_t *)calloc((size_t)lines * 2, sizeof(uint32_t));
  bool ok = s && c && n && h;
  // The work areas come last because alloc_work replaces the shared ones; a window that failed
  // after that would leave them at the wrong size.
  if (ok) ok = alloc_work(lines);
  if (!ok) {
    free_window(s);
    free_window(c);
    free_window(n);
    free(h);
    LINES = saved_lines;
    COLS = saved_cols;
    return 0;
  }
  if (stdscr) {
    s->attrs = stdscr->attrs;
    s->bkgd = stdscr->bkgd;
    // The old text is not carried over: stdscr starts again as background in the new size.
    for (int i = 0; i < lines * columns; ++i) s->cells[i] = s->bkgd;
  }
  // Line operations stay allowed across the resize; the other mode bits of curscr are dropped.
  c->mode = (curscr ? curscr->mode : 0) & M_IDLOK;
  free_window(stdscr);
  free_window(SP->curscr);
  free_window(SP->newscr);
  free(SP->hashes);
  stdscr = s;
  SP->curscr = curscr = c;
  SP->newscr = newscr = n;
  SP->hashes = h;
  for (int y = 0; y < lines; ++y) row_hash(c->line[y], columns, h + 2 * y);
  cur_term->lines = lines;
  cur_term->columns = columns;
  mark_all(stdscr);
  mark_all(curscr);
  mark_all(newscr);
  // The new image does not describe what the terminal shows, so the next doupdate clears and draws
  // everything.
  newscr->mode |= M_CLEAR;
  if (console_window *w = console_of_fd(cur_term->outfd)) ValidateRect(w->hwnd, 0);
  return 1;
}

// --- Windows ------------------------------------------------------------------

WINDOW *newwin(int lines, int columns, int begy, int begx) {
  // On a 25 by 80 screen, 0 lines and 0 columns at 5,10 give a window of 20 by 70, reaching the
  // lower right corner.
  if (lines == 0) lines = begy < 0 ? LINES : LINES - begy;
  if (columns == 0) columns = COLS - begx;
  if (begy < 0 || begx < 0 || lines <= 0 || columns <= 0 || begy + lines > LINES || begx + columns > COLS)
    return 0;
  return make_window(lines, columns, begy, begx);
}

void free_window(WINDOW *w) {
  if (!w) return;
  free(w->cells);
  free(w->line);
  free(w->firstch);
  free(w->lastch);
  free(w);
}

// Widens the row's span and never narrows it. An unchanged row takes first as given, since its old
// firstch means nothing. Columns are not checked here; wnoutrefresh clamps them.
void touch_row(WINDOW *w, int y, int first, int last) {
  if (y < 0 || y > w->maxy) return;
  if (first < w->firstch[y] || w->lastch[y] < 0) w->firstch[y] = (int16_t)first;
  if (last > w->lastch[y]) w->lastch[y] = (int16_t)last;
}

int wmove(WINDOW *w, int y, int x) {
  if (!w || x < 0 || x > w->maxx || y < w->top || y > w->bottom) return ERR;
  w->cury = (int16_t)y;
  w->curx = (int16_t)x;
  return OK;
}

int wclrtoeol(WINDOW *w) {
  if (!w) return ERR;
  chtype *row = w->line[w->cury];
  for (int x = w->curx; x <= w->maxx; ++x) row[x] = w->bkgd;
  touch_row(w, w->cury, w->curx, w->maxx);
  return OK;
}

int wclrtobot(WINDOW *w) {
  if (!w) return ERR;
  wclrtoeol(w);
  for (int y = w->cury + 1; y <= w->maxy; ++y) {
    for (int x = 0; x <= w->maxx; ++x) w->line[y][x] = w->bkgd;
    touch_row(w, y, 0, w->maxx);
  }
  return OK;
}

void wbkgdset(WINDOW *w, chtype ch) {
  if (!w) return;
  // Only the old background's attributes are taken out: going from a bold to a reverse background
  // drops bold and keeps an underline set separately. Cells already written stay as they are.
  w->attrs &= ~(w->bkgd & A_ATTRIBUTES);
  w->attrs |= ch & A_ATTRIBUTES;
  w->bkgd = ch;
}

int wdelch(WINDOW *w) {
  if (!w) return ERR;
  chtype *row = w->line[w->cury];
  for (int x = w->curx; x < w->maxx; ++x) row[x] = row[x + 1];
  row[w->maxx] = w->bkgd;
  touch_row(w, w->cury, w->curx, w->maxx);
  return OK;
}

int winsch(WINDOW *w, chtype ch) {
  if (!w) return ERR;
  chtype *row = w->line[w->cury];
  // Copying runs from the right so that no cell is overwritten before it has been moved; the last
  // one falls out.
  for (int x = w->maxx; x > w->curx; --x) row[x] = row[x - 1];
  row[w->curx] = ch | w->attrs;
  touch_row(w, w->cury, w->curx, w->maxx);
  return OK;
}

// Rows in or out at the cursor's row, down to the window's last row: the
// row pointers turn; the rows that come in are blank. Every row of the span
// counts as changed, and the refresh finds the move by its row hashes.
int winsdelln(WINDOW *w, int n) {
  if (!w) return ERR;
  int top = w->cury, bottom = w->maxy, span = bottom - top + 1;
  if (n == 0 || span <= 0) return OK;
  int k = n > 0 ? n : -n;
  if (k > span) k = span;
  // In a window of rows 0 to 4 with the cursor on row 1, two rows in or out give the same order 0
  // 3 4 1 2. Only the blanked rows differ: 3 and 4 after a deletion, 1 and 2 after an insertion.
  if (n < 0) rotate(w->line, top, top + k, bottom + 1);
  else rotate(w->line, top, bottom + 1 - k, bottom + 1);
  int blank0 = n < 0 ? bottom + 1 - k : top;
  for (int y = blank0; y < blank0 + k; ++y)
    for (int x = 0; x <= w->maxx; ++x) w->line[y][x] = w->bkgd;
  for (int y = top; y <= bottom; ++y) touch_row(w, y, 0, w->maxx);
  return OK;
}

int wnoutrefresh(WINDOW *w) {
  if (!w || !newscr || (w->flags & W_OUTSIDE)) return ERR;
  for (int y = 0; y <= w->maxy; ++y) {
    if (w->lastch[y] < 0) continue;
    int ny = w->begy + y;
    if (ny < 0 || ny >= LINES) continue;
    int first = w->firstch[y], last = w->lastch[y];
    if (last > w->maxx) last = w->maxx;
    if (first < 0) first = 0;
    // Only the span is copied, moved by the window's origin: columns 3 to 5 of a window at column
    // 10 become 13 to 15 in newscr.
    memcpy(newscr->line[ny] + w->begx + first, w->line[y] + first, (size_t)(last - first + 1) * sizeof(chtype));
    touch_row(newscr, ny, w->begx + first, w->begx + last);
    w->firstch[y] = (int16_t)(w->maxx + 1);
    w->lastch[y] = -1;
  }
  newscr->scrolled = w->scrolled;
  w->scrolled = 0;
  if (w->mode & M_CLEAR) {
    // The request to clear passes to newscr once, so the window's next refresh does not clear
    // again.
    newscr->mode |= M_CLEAR;
    w->mode &= ~(uint32_t)M_CLEAR;
  }
  // Leave-cursor mode and cursor position are replaced, not merged, so the window refreshed last
  // decides where doupdate puts the cursor.
  newscr->mode = (newscr->mode & ~(uint32_t)M_LEAVEOK) | (w->mode & M_LEAVEOK);
  newscr->cury = (int16_t)(w->begy + w->cury);
  newscr->curx = (int16_t)(w->begx + w->curx);
  return OK;
}

int wrefresh(WINDOW *w) {
  if (!SP || !w) return ERR;
  int vis = curs_set(0);
  int r = OK;
  // Refreshing curscr means repainting: nothing is copied, and the clear makes doupdate send the
  // whole of newscr.
  if (w == curscr) newscr->mode |= M_CLEAR;
  else r = wnoutrefresh(w);
  doupdate();
  curs_set(vis);
  return r;
}

int doupdate(void) {
  if (!SP) return ERR;
  if (SP->ended) {
    reset_prog_mode();
    SP->ended = 0;
    newscr->mode |= M_CLEAR;
  }
  if (newscr->mode & M_CLEAR) {
    clear_physical(0);
    newscr->mode &= ~(uint32_t)M_CLEAR;
    // The image is blank after the clear, so each row must be compared again, not just the spans
    // changed since the last update.
    mark_all(newscr);
  }
  bool done = false;
  // If the terminal cannot scroll, done stays false and the shifted rows are sent as ordinary
  // changes.
  if (newscr->scrolled) done = scroll_physical(newscr->scrolled) != 0;
  if (!done) {
    if (curscr->mode & M_IDLOK) update_with_line_ops();
    else update_changed_rows();
  }
  if (!(newscr->mode & M_LEAVEOK)) {
    mvcur(curscr->cury, curscr->curx, newscr->cury, newscr->curx);
  }
  fflush(SP->output);
  newscr->scrolled = curscr->scrolled = 0;
  return OK;
}

// The move is absolute, so the old position is ignored. The new one is recorded in curscr, on
// which move_to and update_row rely to leave out moves.
int mvcur(int, int, int newrow, int newcol) {
  if (!SP) return ERR;
  term_params[0] = newrow;
  term_params[1] = newcol;
  run(OP_MOVE);
  curscr->cury = (int16_t)newrow;
  curscr->curx = (int16_t)newcol;
  return OK;
}

int vidputs(uint32_t attrs, int (*)(int)) {
  if (!cur_term) return ERR;
  // Recorded so that set_attrs can skip a repeated request; the output function passed in is not
  // used.
  cur_term->attrs = attrs;
  term_params[0] = (attrs & A_STANDOUT) != 0;
  term_params[1] = (attrs & A_UNDERLINE) != 0;
  term_params[2] = (attrs & A_REVERSE) != 0;
  term_params[3] = (attrs & A_BLINK) != 0;
  term_params[4] = (attrs & A_DIM) != 0;
  term_params[5] = (attrs & A_BOLD) != 0;
  term_params[6] = (attrs & A_INVIS) != 0;
  term_params[7] = 0;
  term_params[8] = 0;
  run(OP_SET_ATTRIBUTES);
  return OK;
}

key_code wgetch(WINDOW *w) {
  if (!SP || !w) return ERR;
  wrefresh(w);
  termios &p = cur_term->prog_mode;
  // Each window has its own wait settings, so the terminal is set only when they differ from those
  // in force.
  if (p.c_cc[VMIN] != (uint8_t)w->vmin || p.c_cc[VTIME] != (uint8_t)w->vtime) {
    p.c_cc[VMIN] = (uint8_t)w->vmin;
    p.c_cc[VTIME] = (uint8_t)w->vtime;
    apply_modes(1);
  }
  // An end of file seen by an earlier read would otherwise stay set on the stream.
  clearerr(SP->input);
  key_code k;
  // Pushed keys come back last in, first out, before the input is read.
  if (SP->pushed_count > 0) k = SP->pushed[--SP->pushed_count];
  else k = curses_read_key(SP->input, &p);
  // Only byte values are echoed, so ERR and codes from 256 up leave the window alone. In the last
  // column the cursor stays, and the next echoed key overwrites that cell.
  if (SP->echo && k >= 0 && k < 256) {
    w->line[w->cury][w->curx] = (chtype)k | w->attrs;
    touch_row(w, w->cury, w->curx, w->curx);
    if (w->curx < w->maxx) ++w->curx;
    wrefresh(w);
  }
  return k;
}
