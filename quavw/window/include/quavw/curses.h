// The curses screen library whose terminal is the console window: window
// records, the refresh that sends only differences, the terminal modes and
// the key reader.
#ifndef QUAVW_CURSES_H
#define QUAVW_CURSES_H
#include <stdint.h>
#include <stdio.h>
#include <quavw/console.h>

#define A_DRAWN 0x01000000u

extern "C" {

enum {
  W_OUTSIDE = 0x100, W_RIGHT = 0x1, W_LEFT = 0x10, W_FULL = 0x2, W_BOTTOM = 0x4,
  M_CLEAR = 0x1, M_LEAVEOK = 0x2, M_SCROLLCOUNT = 0x4, M_IDLOK = 0x8
};

// One terminal operation; it reads its parameters from term_params.
typedef void (*terminal_op)(void);
enum {
  OP_BELL, OP_CLEAR, OP_CLEAR_EOL, OP_CLEAR_EOS, OP_MOVE, OP_CURSOR_INVISIBLE, OP_CURSOR_NORMAL,
  OP_CURSOR_VISIBLE, OP_DELETE_LINE, OP_INSERT_LINE, OP_DELETE_LINES, OP_INSERT_LINES, OP_SET_ATTRIBUTES,
  TERMINAL_OPS
};

struct TERMINAL {
  int infd, outfd;
  termios prog_mode, shell_mode;
  const terminal_op *ops;
  chtype blank;
  uint32_t attrs;
  uint32_t modes;
  int lines, columns;
};
enum { T_NEWLINE = 0x1, T_RAW = 0x2, T_CBREAK = 0x4, T_IN_CONSOLE = 0x8, T_OUT_CONSOLE = 0x10 };

struct curses_screen {
  FILE *input, *output;
  TERMINAL *term;
  WINDOW *curscr;
  int32_t word;
  key_code pushed[10];
  int pushed_count;
  int16_t ended, echo;
  int typeahead_fd;
  int typeahead_console;
  WINDOW *newscr;
  uint32_t *hashes;
};

extern WINDOW *newscr;
extern SCREEN *SP;
extern TERMINAL *cur_term;
extern int term_params[9];
// The operations a new terminal gets: the console window's, unless a test
// put a table of its own here.
extern const terminal_op *terminal_table;
extern const terminal_op console_operations[TERMINAL_OPS];
// The size of a terminal whose output is no console window.
extern int curses_default_lines, curses_default_cols;

int setupterm(const char *term, int infd, int outfd, int *errret);
SCREEN *newterm(const char *type, FILE *out, FILE *in);
SCREEN *set_term(SCREEN *screen);
void delscreen(SCREEN *screen);
int def_prog_mode(void);
int def_shell_mode(void);
int newline_mode(void);
int resize_screen(int lines, int columns);

WINDOW *newwin(int lines, int columns, int begy, int begx);
void free_window(WINDOW *win);
int mvcur(int oldrow, int oldcol, int newrow, int newcol);
int vidputs(uint32_t attrs, int (*putc_fn)(int));
void touch_row(WINDOW *win, int y, int first, int last);
}

#endif
