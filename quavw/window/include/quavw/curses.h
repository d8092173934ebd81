// The curses screen library whose terminal is the console window: window
// records, the refresh that sends only differences, the terminal modes and
// the key reader.
#ifndef QUAVW_CURSES_H
#define QUAVW_CURSES_H
#include <stdint.h>
#include <stdio.h>
#include <quavw/console.h>

typedef uint32_t chtype;

#define A_CHARTEXT 0x0000FFFFu
#define A_ATTRIBUTES 0xFFFF0000u
#define A_DRAWN 0x01000000u
#define A_STANDOUT 0x02000000u
#define A_REVERSE 0x02000000u
#define A_DIM 0x04000000u
#define A_BOLD 0x08000000u
#define A_BLINK 0x10000000u
#define A_UNDERLINE 0x20000000u
#define A_INVIS 0x40000000u
#define OK 0
#define ERR (-1)
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

enum {
  W_OUTSIDE = 0x100, W_RIGHT = 0x1, W_LEFT = 0x10, W_FULL = 0x2, W_BOTTOM = 0x4,
  M_CLEAR = 0x1, M_LEAVEOK = 0x2, M_SCROLLCOUNT = 0x4, M_IDLOK = 0x8
};

struct WINDOW {
  int16_t cury, curx, begy, begx, maxy, maxx;
  uint16_t flags;
  uint32_t attrs;
  chtype bkgd;
  uint32_t mode;
  int16_t vmin, vtime;
  chtype *cells;
  chtype **line;
  int16_t *firstch, *lastch;
  int16_t top, bottom;
  int16_t scrolled;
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

struct SCREEN {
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

extern int LINES, COLS;
extern WINDOW *stdscr, *curscr, *newscr;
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
WINDOW *initscr(void);
SCREEN *set_term(SCREEN *screen);
int endwin(void);
int isendwin(void);
void endscreen(void);
void delscreen(SCREEN *screen);
int def_prog_mode(void);
int def_shell_mode(void);
int reset_prog_mode(void);
int reset_shell_mode(void);
int cbreak(void);
int nonl(void);
int newline_mode(void);
int echo(void);
int noecho(void);
int idlok(WINDOW *win, int on);
int typeahead(int fd);
const char *longname(void);
int curs_set(int visibility);
int resize_screen(int lines, int columns);

WINDOW *newwin(int lines, int columns, int begy, int begx);
void free_window(WINDOW *win);
int wmove(WINDOW *win, int y, int x);
int wclrtoeol(WINDOW *win);
int wclrtobot(WINDOW *win);
int wbkgdset(WINDOW *win, chtype ch);
int wdelch(WINDOW *win);
int winsch(WINDOW *win, chtype ch);
int wnoutrefresh(WINDOW *win);
int wrefresh(WINDOW *win);
int doupdate(void);
key_code wgetch(WINDOW *win);
int mvcur(int oldrow, int oldcol, int newrow, int newcol);
int vidputs(uint32_t attrs, int (*putc_fn)(int));
void touch_row(WINDOW *win, int y, int first, int last);

#endif
