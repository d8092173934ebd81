// The curses refresh against a model terminal: a recording operations table
// applies each operation, and the characters written between them, to a
// grid; after every doupdate the grid must equal the virtual screen. Trace
// cases check which operations a refresh chooses.
#include <quavw/curses.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/stdio.h>
#include "check.h"

namespace {

// --- The model terminal -----------------------------------------------------

enum { MAXR = 100, MAXC = 200 };
struct model_term {
  int rows, cols;
  chtype g[MAXR][MAXC];
  int cy, cx;
  uint32_t attr;
  int scrolled;  // a write that would have scrolled the screen
} M;

FILE strout;
char sbuf[1 << 17];
char *drained = sbuf;
char trace[1 << 16];
int trace_len;
int op_counts[TERMINAL_OPS];
bool have_op[TERMINAL_OPS];

void log(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(trace + trace_len, sizeof trace - (size_t)trace_len, fmt, ap);
  va_end(ap);
  if (n > 0 && trace_len + n < (int)sizeof trace) trace_len += n;
}

void model_blank_row(int r) {
  for (int c = 0; c < MAXC; ++c) M.g[r][c] = ' ' | M.attr;
}

// Characters written since the last operation go to the model at its cursor.
void drain() {
  char *end = (char *)strout.ptr;
  if (drained < end) log("\"%.*s\"", (int)(end - drained), drained);
  for (; drained < end; ++drained) {
    if (M.cx >= M.cols) {
      if (M.cy == M.rows - 1) {
        M.scrolled = 1;
        M.cx = 0;
      } else {
        ++M.cy;
        M.cx = 0;
      }
    }
    M.g[M.cy][M.cx++] = (unsigned char)*drained | M.attr;
  }
}

void reset_output() {
  drain();
  m_stropen(sbuf, sizeof sbuf, "w", &strout);
  drained = sbuf;
}

void rec(int op) {
  drain();
  ++op_counts[op];
}

void t_bell() { rec(OP_BELL), log("bell "); }
void t_clear() {
  rec(OP_CLEAR), log("clear ");
  for (int r = 0; r < MAXR; ++r) model_blank_row(r);
  M.cy = M.cx = 0;
}
void t_clear_eol() {
  rec(OP_CLEAR_EOL), log("el ");
  for (int c = M.cx; c < MAXC; ++c) M.g[M.cy][c] = ' ' | M.attr;
}
void t_clear_eos() {
  rec(OP_CLEAR_EOS), log("ed ");
  for (int c = M.cx; c < MAXC; ++c) M.g[M.cy][c] = ' ' | M.attr;
  for (int r = M.cy + 1; r < MAXR; ++r) model_blank_row(r);
}
void t_move() {
  rec(OP_MOVE), log("mv%d,%d ", term_params[0], term_params[1]);
  M.cy = term_params[0] < 0 ? 0 : term_params[0] >= M.rows ? M.rows - 1 : term_params[0];
  M.cx = term_params[1] < 0 ? 0 : term_params[1] >= M.cols ? M.cols - 1 : term_params[1];
}
void t_invisible() { rec(OP_CURSOR_INVISIBLE); }
void t_normal() { rec(OP_CURSOR_NORMAL); }
void t_visible() { rec(OP_CURSOR_VISIBLE); }
void delete_n(int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = M.cy; r < M.rows - 1; ++r) memcpy(M.g[r], M.g[r + 1], sizeof M.g[r]);
    model_blank_row(M.rows - 1);
  }
}
void insert_n(int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = M.rows - 1; r > M.cy; --r) memcpy(M.g[r], M.g[r - 1], sizeof M.g[r]);
    model_blank_row(M.cy);
  }
}
void t_delete_line() { rec(OP_DELETE_LINE), log("dl "), delete_n(1); }
void t_insert_line() { rec(OP_INSERT_LINE), log("il "), insert_n(1); }
void t_delete_lines() { rec(OP_DELETE_LINES), log("dl%d ", term_params[0]), delete_n(term_params[0]); }
void t_insert_lines() { rec(OP_INSERT_LINES), log("il%d ", term_params[0]), insert_n(term_params[0]); }
void t_attrs() {
  rec(OP_SET_ATTRIBUTES);
  M.attr = (term_params[0] || term_params[2]) ? A_STANDOUT : 0;
  log("so%d ", M.attr ? 1 : 0);
}

const terminal_op all_ops[TERMINAL_OPS] = {t_bell,        t_clear,       t_clear_eol,   t_clear_eos,   t_move,
                                           t_invisible,   t_normal,      t_visible,     t_delete_line, t_insert_line,
                                           t_delete_lines, t_insert_lines, t_attrs};
terminal_op table[TERMINAL_OPS];
bool have_attrs;

// A fresh screen of the given size on the recording table; ops lists the
// operations the terminal has (all when NULL).
void start(int lines, int cols, const int *ops = 0, int nops = 0) {
  if (SP) delscreen(SP);
  free_window(stdscr);
  stdscr = 0;
  for (int i = 0; i < TERMINAL_OPS; ++i) table[i] = ops ? 0 : all_ops[i];
  for (int i = 0; i < nops; ++i) table[ops[i]] = all_ops[ops[i]];
  terminal_table = table;
  have_attrs = table[OP_SET_ATTRIBUTES] != 0;
  curses_default_lines = lines;
  curses_default_cols = cols;
  m_stropen(sbuf, sizeof sbuf, "w", &strout);
  drained = sbuf;
  SCREEN *s = newterm(0, &strout, stdin);
  CHECK(s != 0);
  set_term(s);
  stdscr = newwin(0, 0, 0, 0);
  CHECK(stdscr != 0);
  memset(&M, 0, sizeof M);
  M.rows = lines;
  M.cols = cols;
  for (int r = 0; r < MAXR; ++r) model_blank_row(r);
  memset(op_counts, 0, sizeof op_counts);
}

void clear_trace() {
  reset_output();
  trace_len = 0;
  trace[0] = 0;
  memset(op_counts, 0, sizeof op_counts);
}

// The editor's reduced waddch: a character at the cursor, the row marked.
void put(int y, int x, const char *s, uint32_t attr = 0) {
  for (; *s && x <= stdscr->maxx; ++s, ++x) stdscr->line[y][x] = (unsigned char)*s | attr;
  touch_row(stdscr, y, 0, stdscr->maxx);
}

void set_row(int y, const char *s) {
  for (int x = 0; x <= stdscr->maxx; ++x) stdscr->line[y][x] = ' ';
  put(y, 0, s);
}

void refresh() {
  wnoutrefresh(stdscr);
  doupdate();
  drain();
}

// The model equals the virtual screen everywhere but the bottom-right cell,
// which is never written.
bool model_matches(const char *where) {
  for (int r = 0; r < LINES; ++r)
    for (int c = 0; c < COLS; ++c) {
      if (r == LINES - 1 && c == COLS - 1) continue;
      chtype mask = have_attrs ? ~A_DRAWN : A_CHARTEXT;
      if ((M.g[r][c] & mask) != (newscr->line[r][c] & mask)) {
        check::fail(__FILE__, __LINE__, where);
        check::out("    at row ");
        check::num(r);
        check::out(" col ");
        check::num(c);
        check::out("\n    model  |");
        for (int x = 0; x < COLS; ++x) {
          char ch = (char)(M.g[r][x] & 0xFF);
          write(2, &ch, 1);
        }
        check::out("|\n    newscr |");
        for (int x = 0; x < COLS; ++x) {
          char ch = (char)(newscr->line[r][x] & 0xFF);
          write(2, &ch, 1);
        }
        check::out("|\n    curscr |");
        for (int x = 0; x < COLS; ++x) {
          char ch = (char)(curscr->line[r][x] & 0xFF);
          write(2, &ch, 1);
        }
        check::out("|\n");
        return false;
      }
    }
  if (M.scrolled) {
    check::fail(__FILE__, __LINE__, "a write scrolled the model");
    return false;
  }
  return true;
}

unsigned rnd_state = 12345;
unsigned rnd(unsigned n) {
  rnd_state = rnd_state * 1103515245u + 12345u;
  return (rnd_state >> 8) % n;
}

// --- Cases ----------------------------------------------------------------

// 10,000 random edits of stdscr, each followed by a refresh; with and without
// line operations, and on terminals that lack the optional operations.
void random_edits(int lines, int cols, bool line_ops, const int *ops, int nops, int rounds) {
  start(lines, cols, ops, nops);
  idlok(stdscr, line_ops);
  refresh();
  for (int i = 0; i < rounds; ++i) {
    int y = (int)rnd((unsigned)LINES), x = (int)rnd((unsigned)COLS);
    switch (rnd(9)) {
      case 0: {  // a short text
        char t[12];
        int n = 1 + (int)rnd(10);
        for (int k = 0; k < n; ++k) t[k] = (char)('a' + rnd(26));
        t[n] = 0;
        put(y, x, t, rnd(5) == 0 ? A_STANDOUT : 0);
        break;
      }
      case 1: wmove(stdscr, y, x), wclrtoeol(stdscr); break;
      case 2:
        if (rnd(8) == 0) wmove(stdscr, y, x), wclrtobot(stdscr);
        break;
      case 3:
      case 4: {  // rows moved down or up by n, as the editor's scrolling does
        int n = 1 + (int)rnd(4), top = (int)rnd((unsigned)LINES);
        if (rnd(2)) {
          for (int r = LINES - 1; r >= top + n; --r)
            memcpy(stdscr->line[r], stdscr->line[r - n], (size_t)COLS * sizeof(chtype));
          for (int r = top; r < top + n && r < LINES; ++r) set_row(r, "new");
        } else {
          for (int r = top; r + n < LINES; ++r)
            memcpy(stdscr->line[r], stdscr->line[r + n], (size_t)COLS * sizeof(chtype));
          for (int r = LINES - n; r < LINES; ++r)
            if (r >= top) set_row(r, "tail");
        }
        for (int r = 0; r < LINES; ++r) touch_row(stdscr, r, 0, COLS - 1);
        break;
      }
      case 5: wmove(stdscr, y, x), wdelch(stdscr); break;
      case 6: wmove(stdscr, y, x), winsch(stdscr, (chtype)('A' + rnd(26))); break;
      case 7:
        if (rnd(20) == 0) wrefresh(curscr);
        break;
      default: put(y, 0, "                    "); break;
    }
    wmove(stdscr, (int)rnd((unsigned)LINES), (int)rnd((unsigned)COLS));
    refresh();
    reset_output();
    if (!model_matches("model equals newscr after a random edit")) {
      check::out("    round ");
      check::num(i);
      check::out("\n    ");
      check::out(trace);
      check::out("\n");
      return;
    }
    trace_len = 0;
    trace[0] = 0;
  }
}

// Deleting the first of 24 changed rows is one delete-line operation, and
// only the new last row is drawn.
void first_row_deleted() {
  start(24, 80);
  idlok(stdscr, TRUE);
  char t[32];
  for (int r = 0; r < 24; ++r) snprintf(t, sizeof t, "line %d", r), set_row(r, t);
  refresh();
  clear_trace();
  for (int r = 0; r < 23; ++r) snprintf(t, sizeof t, "line %d", r + 1), set_row(r, t);
  set_row(23, "line 24");
  wmove(stdscr, 0, 0);
  refresh();
  CHECK(model_matches("first row deleted"));
  CHECK_EQ_INT(op_counts[OP_DELETE_LINE] + op_counts[OP_DELETE_LINES], 1);
  CHECK_EQ_INT(op_counts[OP_INSERT_LINE] + op_counts[OP_INSERT_LINES], 0);
  CHECK_EQ_STR(trace, "dl mv23,0 \"line 24\"el mv0,0 ");
}

// The bottom-right cell is never written, so the screen never scrolls.
void bottom_right() {
  start(5, 10);
  refresh();
  clear_trace();
  put(4, 9, "Z");
  put(4, 0, "ab");
  refresh();
  CHECK(strchr(trace, 'Z') == 0);
  CHECK(model_matches("bottom right"));
}

// wrefresh(curscr) clears the screen and draws every row again.
void full_repaint() {
  start(4, 20);
  set_row(0, "one");
  set_row(3, "four");
  refresh();
  clear_trace();
  wrefresh(curscr);
  drain();
  CHECK(strstr(trace, "clear ") == trace);
  CHECK(strstr(trace, "\"one\"") != 0);
  CHECK(strstr(trace, "\"four\"") != 0);
  CHECK(model_matches("full repaint"));
}

// A row whose end became blank is finished with one clear to end of line.
void blank_tail() {
  start(3, 40);
  set_row(1, "abcdefghijklmnopqrstuvwxyz");
  refresh();
  clear_trace();
  set_row(1, "abc");
  wmove(stdscr, 0, 0);
  refresh();
  CHECK_EQ_INT(op_counts[OP_CLEAR_EOL], 1);
  CHECK_EQ_STR(trace, "mv1,3 el mv0,0 ");
  CHECK(model_matches("blank tail"));
}

// A terminal of one line needs no cursor movement; four equal cells between
// two changes are written again rather than moved over.
void one_line_and_short_runs() {
  const int eol_only[] = {OP_CLEAR_EOL};
  start(1, 30, eol_only, 1);
  CHECK(stdscr != 0);
  set_row(0, "abcdefghij");
  refresh();
  CHECK(model_matches("one line"));
  CHECK_EQ_INT(op_counts[OP_MOVE], 0);

  start(2, 40);
  set_row(0, "aaaaaaaaaaaaaaaaaaaa");
  refresh();
  clear_trace();
  put(0, 2, "X");
  put(0, 7, "Y");
  put(0, 15, "Z");
  wmove(stdscr, 1, 0);
  refresh();
  CHECK_EQ_STR(trace, "\"aaXaaaaY\"mv0,15 \"Z\"mv1,0 ");
}

// Standout cells set the attributes once per run and back to normal before
// a clear to end of line.
void attributes() {
  start(3, 30);
  put(0, 0, "ab");
  put(0, 2, "CD", A_STANDOUT);
  put(0, 4, "ef");
  refresh();
  CHECK(model_matches("attributes"));
  CHECK(strstr(trace, "so1 \"CD\"so0 \"ef\"") != 0);
  clear_trace();
  set_row(0, "");
  refresh();
  CHECK(model_matches("attributes cleared"));
}

// Resizing makes the new windows first; a size of 0 keeps the old ones.
void resize() {
  start(10, 20);
  WINDOW *old = stdscr;
  CHECK_EQ_INT(resize_screen(0, 5), 0);
  CHECK(stdscr == old);
  CHECK_EQ_INT(LINES, 10);
  CHECK_EQ_INT(resize_screen(6, 30), 1);
  CHECK_EQ_INT(LINES, 6);
  CHECK_EQ_INT(COLS, 30);
  M.rows = 6;
  M.cols = 30;
  set_row(5, "bottom row");
  refresh();
  CHECK(model_matches("after resize"));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) rnd_state = (unsigned)strtoul(argv[1], 0, 10);
  first_row_deleted();
  bottom_right();
  full_repaint();
  blank_tail();
  one_line_and_short_runs();
  attributes();
  resize();
  random_edits(24, 80, true, 0, 0, 10000);
  random_edits(24, 80, false, 0, 0, 3000);
  const int minimal[] = {OP_CLEAR_EOL, OP_MOVE, OP_DELETE_LINE, OP_INSERT_LINE, OP_SET_ATTRIBUTES};
  random_edits(13, 37, true, minimal, 5, 3000);
  const int bare[] = {OP_CLEAR_EOL, OP_MOVE};
  random_edits(7, 11, true, bare, 2, 2000);
  return CHECK_DONE();
}
