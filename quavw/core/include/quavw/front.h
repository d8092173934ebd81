/* The one contact between quavw's editor core and a front end.

   The core (quavw/core, a static library that also holds the editor's main)
   calls the services of part A; every front end defines all of them: the
   window front end (quavw/window, quavw.exe) and the headless one of the
   tests (quavw/tests/headless, quavt.exe). The front end reads and sets the
   core state of part C and calls the core functions of part D. Part B is the
   curses subset the core draws with: its names and the WINDOW record are the
   curses library's own, so the window front end's curses defines exactly
   these (with the rest of its library beside them) and quavt defines a small
   one of its own that draws into its terminal model.

   Under include/quavw/ because both front ends and the core include it.

   Changes (date, what):
   2026-12-19  first version.
   2026-12-20  part B gains winsdelln, the curses line operation (insert or
               delete rows at the cursor row of a window, down to its last
               row): the core moves the rows that stay on the screen when
               the view scrolls or lines come and go, and draws only the
               new ones. quavw/window's curses has it too.
*/
#ifndef QUAVW_FRONT_H
#define QUAVW_FRONT_H
#include <stdarg.h>
#include <stdint.h>
#include <setjmp.h>
#include <regex.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------
   Shared types
   --------------------------------------------------------------------- */

/* A key: characters 0-255, the wake-up key 128 that menus post, 0x100000 |
   virtual-key code for a named key (0x110000 shift, 0x120000 control,
   0x140000 | character alt, only ever named in maps), -1 when the key
   reader failed. Inside input the value -1 also asks for a redraw. */
typedef int key_code;
#define QK_WAKE       128
#define QK_NAMED      0x100000
#define QK_SHIFT      0x110000
#define QK_CTRL       0x120000
#define QK_ALT        0x140000
#define QK_CANCEL     0x100003
#define QK_BACKSPACE  0x100008
#define QK_CLEAR      0x10000C
#define QK_HOME       0x100024
#define QK_UP         0x100026
#define QK_F1         0x100070
#define QK_ALT_A      0x140061

/* The cursor a visual command returns: line in the low 32 bits, the column
   word in the high 32 (byte offset in its low 16 bits, the wanted display
   column in its high 16). */
typedef unsigned long long cursor_pair;
static inline cursor_pair make_cursor(uint32_t line, uint32_t column_word) {
  return (cursor_pair)line | ((cursor_pair)column_word << 32);
}
static inline uint32_t cursor_line_of(cursor_pair c) { return (uint32_t)c; }
static inline uint32_t cursor_column_of(cursor_pair c) { return (uint32_t)(c >> 32) & 0xFFFF; }

/* A visual-mode key handler: the key and the count (-1 when none typed). */
typedef cursor_pair (*visual_handler)(key_code key, int count);

/* A line table: the order of a buffer's lines, 256 text offsets a page in
   the line temporary file. Entry bit 31 is the global-command mark. */
#define LT_PAGES 1955
struct line_table {
  uint32_t first;        /* first line of the last change */
  uint32_t count;        /* number of lines */
  uint16_t flags;        /* 0x1: a yank buffer's table (text in file 2) */
  uint16_t spare;
  uint32_t mark_offset;  /* text offset of the cursor line when left, -1 none */
  int16_t mark_column;
  int16_t spare2;
  uint32_t pages[LT_PAGES];  /* page offsets in the line file, 0 = none yet */
};

/* The 36 yank buffers: a-z at 0-25, the unnamed buffer ("0") at 26, the
   numbered buffers 1-9 at 27-35. */
struct yank_buffer {
  struct line_table *lines;  /* NULL until first used */
  uint32_t count;
  int32_t whole;             /* 1 whole lines, 0 text from within lines */
};
#define YB_UNNAMED 26
#define YB_NUMBERED 27   /* buffer "1"; "n" is YB_NUMBERED + n - 1 */
#define YB_COUNT 36

/* A map or abbreviation. key: the first character of the left side, a
   key_code of 256 or more for a named key, -1 free, -2 the end entry. */
struct map_entry {
  int32_t key;
  char *lhs;   /* rest of the left side; a named key's name */
  char *rhs;   /* replacement; NULL for a named key without binding */
};
#define MAP_COMMAND 0   /* map */
#define MAP_INPUT   1   /* map! */
#define MAP_ABBREV  2   /* abbreviate */
#define MAP_SLOTS   128

/* An entry of the input stack, newest first. */
struct input_source {
  struct input_source *next;
  int kind;               /* INPUT_COMMAND, INPUT_EXPANSION, INPUT_REPEAT */
  char *text;             /* the entry's own heap copy */
  char *pos;              /* next character */
  struct map_entry *from; /* the map whose expansion this is, else NULL */
};
#define INPUT_COMMAND   0
#define INPUT_EXPANSION 1
#define INPUT_REPEAT    2

/* A row of the option table. */
struct option_entry {
  const char *name;
  const char *abbrev;   /* NULL when none */
  int32_t type;         /* OPT_BOOL, OPT_STRING, OPT_NUMBER, OPT_HEX */
  void *value;          /* int* or char[OPT_STRING_SIZE] */
  int32_t flags;        /* OPT_CHANGED, OPT_FIXED */
};
#define OPT_BOOL   0
#define OPT_STRING 1
#define OPT_NUMBER 2
#define OPT_HEX    4
#define OPT_CHANGED 0x1
#define OPT_FIXED   0x2
#define OPT_STRING_SIZE 128

/* Visual mode's screen state (one record, visual_state below). */
struct visual_state {
  int32_t scroll;          /* the ^D/^U amount */
  int32_t changed;         /* the held line differs from its text record */
  uint32_t held_line;      /* the line in held_text, (uint32_t)-1 none */
  uint32_t spare1;
  uint32_t cursor_line;
  uint32_t cursor_column;  /* byte offset (low 16), wanted display column (high 16) */
  int32_t *row_of_line;    /* window row of each line from top_line */
  int32_t pending;         /* changes of the held line not yet shown */
  uint32_t bottom_line;
  uint32_t top_line;
  uint32_t held_offset;    /* the held line's text offset when loaded (U) */
  uint32_t spare2;
  uint8_t spare3[8];
  char held_text[2048];
};

/* A named key of the function-key table (also the key names of maps). */
struct function_key {
  uint32_t code;         /* key_code; 0xFFFFFFFF: not loaded; 0xFFFFFFFE ends */
  const char *name;      /* "up", "npage", "5", "alt-a", ... */
  const char *command;   /* the map replacement, or NULL */
  const char *insert;    /* the map! replacement, or NULL */
};

/* The answers of confirm_replace. */
#define CONFIRM_NO     0
#define CONFIRM_YES    1
#define CONFIRM_CANCEL 2

/* ---------------------------------------------------------------------
   B. The curses subset (names and records of the curses library)
   --------------------------------------------------------------------- */

typedef uint32_t chtype;   /* character in the low 16 bits, attributes above */
#define A_STANDOUT  0x02000000u
#define A_REVERSE   0x02000000u
#define A_DIM       0x04000000u
#define A_BOLD      0x08000000u
#define A_BLINK     0x10000000u
#define A_UNDERLINE 0x20000000u
#define A_INVIS     0x40000000u
#define A_CHARTEXT  0x0000FFFFu
#define A_ATTRIBUTES 0xFFFF0000u
#define OK 0
#define ERR (-1)
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef struct curses_window {
  int16_t cury, curx;
  int16_t begy, begx;
  int16_t maxy, maxx;     /* rows - 1, columns - 1 */
  uint16_t flags;         /* 0x100 outside the screen, 0x1 right edge, 0x10 column 0,
                             0x2 whole screen, 0x4 bottom row */
  uint32_t attrs;         /* attributes given to characters written */
  uint32_t bkgd;          /* the blank */
  uint32_t mode;          /* 0x1 clear at next refresh, 0x2 leaveok, 0x4 scroll
                             count kept, 0x8 idlok (on curscr) */
  int16_t vmin, vtime;
  chtype *cells;          /* rows x columns */
  chtype **line;          /* row pointers into cells */
  int16_t *firstch, *lastch;  /* changed span per row, lastch -1 = unchanged */
  int16_t top, bottom;    /* scrolling region */
  int16_t scrolled;       /* pending scroll count */
} WINDOW;

typedef struct curses_screen SCREEN;   /* the front end's own record */

extern int LINES, COLS;
extern WINDOW *stdscr, *curscr;

WINDOW *initscr(void);
int noecho(void);
int echo(void);
int nonl(void);
int cbreak(void);
int idlok(WINDOW *win, int on);
int typeahead(int fd);
char *longname(void);
int endwin(void);
int isendwin(void);      /* 1 ended, 0 running, -1 no screen */
void endscreen(void);
int reset_prog_mode(void);
int reset_shell_mode(void);
int curs_set(int visibility);
int wmove(WINDOW *win, int y, int x);
int wclrtoeol(WINDOW *win);
int wclrtobot(WINDOW *win);
void wbkgdset(WINDOW *win, chtype ch);
int wnoutrefresh(WINDOW *win);
int wrefresh(WINDOW *win);
int doupdate(void);
key_code wgetch(WINDOW *win);
int wdelch(WINDOW *win);
int winsch(WINDOW *win, chtype ch);
/* n > 0: n blank rows come in at the cursor's row, the rows from there
   move down and the last n of the window are lost; n < 0: -n rows from the
   cursor's row go, the rows below move up and blank rows come in at the
   bottom. The rows through maxy take part; the cursor stays. The moved rows
   keep their pending changes; a refresh shows them moved. */
int winsdelln(WINDOW *win, int n);
/* waddch is the core's own reduced form (the character with win's attrs at
   the cursor, wrapping after the last column, ERR past the last row, the row
   marked changed); the front end's curses leaves it to the core. */
int waddch(WINDOW *win, chtype ch);

/* ---------------------------------------------------------------------
   A. Front-end services the core calls
   --------------------------------------------------------------------- */

/* Message line. status_reset(length) keeps max(length, 0) as the length
   shown; negative clears the message pane in visual mode or writes a newline
   on standard output in line mode; the next status_append starts a new
   message. status_append(NULL) clears a pending message. In line mode both
   are msgline_reset/msgline_append of part D. */
int status_reset(int length);
int status_append(const char *text);
void clear_message_pane(void);

/* Boxes. error_box formats message_text(catalog_format) with args and shows
   it as a warning (ending the busy state first); warning_box shows a text;
   notice_box (start-up failures) formats with vsprintf. */
void error_box(const char *catalog_format, va_list args);
void warning_box(const char *text);
int notice_box(const char *format, ...);

/* Busy state: 1 wait cursor and edit window disabled, 0 back. */
void set_busy(int state);
int is_busy(void);

/* Menus (and the command-line bar) on in visual mode, off in line mode. */
void enable_menus(int on);

/* Title: the caption, " - [", name, "]"; empty or NULL shows "No File". */
void set_title_file(const char *name);

/* Scroll bar and position pane. */
void set_scroll_range(uint32_t lines);
void update_position(uint32_t line, uint32_t column);
void enable_scroll_updates(int on);
void update_line_total(uint32_t total, uint32_t line);

/* Mode display: the mode pane back to "Command". */
void show_command_mode(void);

/* The c flag of substitute: the line's text so far (done), the line and the
   match in it. Answers CONFIRM_YES, CONFIRM_NO or CONFIRM_CANCEL; on Cancel
   the core itself abandons the command (restoring the table, dropping
   pushed input) through command_error(NULL). */
int confirm_replace(const regmatch_t *match, const char *line, const char *done);

/* The line of a visual-mode prompt (':' '/' '?' '!'), without the prompt
   character: a static text, or NULL when cancelled. Pending command text,
   expansion or repeat text on the input stack is read first. */
char *prompt_line(int prompt);

/* Delivers a key to the editor as a menu does: in line mode a ':' line is
   read with prompt_line and executed under the front end's own jump
   context; in visual mode the key goes into the terminal's ring. */
void post_command_key(key_code key);

/* ^Z and the stop command in visual mode: autowrite, then minimise; the
   cursor unchanged. minimize_main_window also handles signal 24. */
cursor_pair stop_command(key_code key, int count);
void minimize_main_window(int sig);

/* Handles every window message already queued, never waiting. */
int pump_messages(void);

/* read_stdin_key (declared in unistd.h, a link-time slot of the runtime):
   a key of descriptor 0's console window, 0 when there is none. */
int read_stdin_key(void);
/* Rows and columns of descriptor 1's console window (25 x 80 without). */
int console_size(int *rows, int *cols);
/* A key into descriptor fd's ring without the line discipline: 1, or 0. */
int push_console_key(int fd, key_code key);
/* 1 when descriptor 0's ring holds a key (after pumping). */
int stdin_key_ready(void);

/* Caret height in percent of the cell (the cursor and cursorins options). */
void set_caret_size(int percent);

/* Option defaults: shell, shellopt, shelliopt from SHELL/COMSPEC/ComSpec;
   window from the terminal's lines at visual set-up; applying a window
   change to stdscr (cap, scroll, clear, last row, held-line limit). */
void init_shell_option(void);
void init_window_option(void);
void apply_window_option(void);

/* Mode wrappers placed in the core's visual_command_table: mode_command for
   ! " < > A C D I O P R S X Y a c d i o p s x y (mode name shown, the real
   command is mode_key_command of part D); undo_key_wrapper for U and u
   (undo_key_command); current_position_command for the wake-up key 128. */
cursor_pair mode_command(key_code key, int count);
cursor_pair undo_key_wrapper(key_code key, int count);
cursor_pair current_position_command(key_code key, int count);

/* A map table slot was defined (1) or removed (0), for the macros dialog. */
void note_map(int kind, int slot, int defined);

/* Row maps of the mouse: alloc at visual set-up (0 when memory is short),
   map_line_rows for each line the redraw draws (line -1 for "~", "@" and
   blank rows). */
int alloc_row_maps(void);
void free_row_maps(void);
void map_line_rows(int row, int32_t line, const char *text);
int32_t row_to_line(int row);
int first_row_of_line(int32_t line);

/* Mouse selection, asked by the redraw per line and cell, and by the
   operators: selection_range before a redraw (1 when a selection shows),
   selection_anchor (pos[0] line, pos[1] column; 1 when one exists),
   selection_start_line at each drawn line (-1 leaves the position),
   selection_next_cell per cell, selection_attr when the text attributes
   change, selection_end_line at a line's end, clear_selection after each
   visual command. */
int selection_range(void);
int selection_anchor(int32_t *pos);
void selection_start_line(int32_t line);
void selection_next_cell(void);
void selection_attr(chtype attrs);
void selection_end_line(void);
void clear_selection(key_code key);

/* editor_exit: the edit and main windows are destroyed (after endscreen). */
void destroy_editor_windows(void);

/* ---------------------------------------------------------------------
   C. Core state the front end reads or sets
   --------------------------------------------------------------------- */

#define SM_LINE   0
#define SM_VISUAL 1
#define SM_OPEN   2
extern int screen_mode;
extern int change_count;          /* unsaved changes; 0 = unchanged */
extern char file_name[2048];      /* the current file, "" none */
extern jmp_buf error_jump;        /* the innermost command context */
extern int input_mode;            /* 1 while visual text input runs */
extern uint32_t current_line;     /* line mode's "." */
extern struct visual_state visual_state;
extern char *held_cursor;         /* the editing position in held_text */
extern int buffer_empty;          /* visual mode shows one empty line */
extern int interrupted;           /* set by SIGINT, tested by long work */
extern uint8_t in_group;          /* one undo step for a group of changes */
extern int motion_kind;           /* 0-4, read by the operators */
extern int terminal_width;        /* the z command's ruler width */

extern struct yank_buffer yank_buffers[YB_COUNT];
extern struct map_entry map_tables[3][MAP_SLOTS + 1];
extern struct function_key function_key_table[];
extern struct input_source *input_stack;
extern struct option_entry option_table[];
extern visual_handler visual_command_table[129];

/* Option cells (option_table points at them). */
extern char opt_directory[OPT_STRING_SIZE], opt_paragraphs[OPT_STRING_SIZE],
    opt_sections[OPT_STRING_SIZE], opt_shell[OPT_STRING_SIZE],
    opt_shellopt[OPT_STRING_SIZE], opt_shelliopt[OPT_STRING_SIZE],
    opt_tags[OPT_STRING_SIZE], opt_term[OPT_STRING_SIZE], opt_cdpath[OPT_STRING_SIZE],
    opt_home[OPT_STRING_SIZE], opt_pwd[OPT_STRING_SIZE], opt_scrupdate[OPT_STRING_SIZE],
    opt_snow[OPT_STRING_SIZE];
extern int opt_attrib, opt_errattrib, opt_autoindent, opt_autoprint, opt_autowrite,
    opt_beautify, opt_cursor, opt_cursorins, opt_edcompatible, opt_eightbits,
    opt_errorbells, opt_quilrc, opt_ignorecase, opt_linedelete, opt_lisp, opt_list,
    opt_magic, opt_maxbuffers, opt_mesg, opt_national, opt_number, opt_prompt,
    opt_quiet, opt_readonly, opt_redraw, opt_remap, opt_report, opt_restrict,
    opt_scroll, opt_shiftwidth, opt_showmatch, opt_showmode, opt_slowopen, opt_tabs,
    opt_tabstop, opt_taglength, opt_terse, opt_tosscr, opt_warn, opt_window,
    opt_wrapmargin, opt_wrapscan, opt_writeany, opt_native;

/* ---------------------------------------------------------------------
   D. Core calls the front end makes
   --------------------------------------------------------------------- */

/* Commands and errors. */
void execute_command(char *text);             /* one line, "|" chains */
char *set_command(char *text);                /* the set command's words */
const char *format_option(const struct option_entry *row);
char *map_command(char *text, int kind);      /* map (0), map! (1), ab (2) */
void define_map(int kind, const char *lhs, const char *rhs);
void remove_map(int kind, const char *lhs);
int find_map(int kind, key_code key, const char *rest, struct map_entry **entry);
int find_named_map(int kind, const char *name, struct map_entry **entry);
__attribute__((noreturn)) void quit_editor(int force);
void write_whole_buffer(char *text, int append, int force);
const char *message_text(const char *catalog_format);
void show_message(const char *catalog_format, ...);
void report_warning(const char *catalog_format, ...);
__attribute__((noreturn)) void command_error(const char *catalog_format, ...);
__attribute__((noreturn)) void system_error(const char *name);
__attribute__((noreturn)) void editor_exit(int status);

/* The line-mode message line (the front ends' status_reset/status_append
   in line mode): "%s " per message on standard output, a newline at a
   negative reset. */
int msgline_reset(int length);
int msgline_append(const char *text);

/* The input stack. */
void push_input(int kind, const char *text, struct map_entry *from);
int pop_input_char(void);
void flush_input(void);
int command_input_pending(void);   /* the newest entry is command text */
int mapped_input_pending(void);    /* a map or abbreviation expansion */
int repeat_input_pending(void);    /* the replay of "." */
key_code expand_abbreviation(key_code key, char *line_start, char **insert_pos);
int is_word_char(int c);

/* Buffer and lines. */
uint32_t line_count(void);
void get_line(uint32_t n, char *buf);          /* buf of 2048 bytes */
uint32_t put_line(const char *text);
uint32_t line_offset(uint32_t n);
void set_line_offset(uint32_t n, uint32_t offset);
void insert_line_offset(uint32_t after, uint32_t offset);
void delete_lines(uint32_t n, uint32_t count);
void select_line_table(struct line_table *table);
void ltsave(uint32_t first);
void ensure_one_line(void);   /* an empty buffer gets one empty line */

/* Yank buffers and operators. */
struct yank_buffer *find_buffer(int name);
struct yank_buffer *open_buffer(struct yank_buffer *buffer, int name);
void buffer_append_line(struct yank_buffer *buffer, const char *text);
void shift_numbered_buffers(void);
cursor_pair yank_lines(uint32_t first, uint32_t last, int name, int op);
cursor_pair operator_command(int op, int count, struct yank_buffer *buffer, int name);
cursor_pair put_text(struct yank_buffer *buffer, int name, key_code key, uint32_t line,
                     uint32_t column);

/* Visual mode. */
void store_held_line(void);
void load_line(uint32_t n);
void position_held_cursor(void);  /* held_cursor at the cursor column */
void redraw_window(void);
int redraw_line(int old_extent);
void place_cursor(void);
void repaint_screen(void);
void set_line_limit(void);
void sync_cursor(void);
uint32_t first_nonblank(uint32_t line);
int char_width(int c, int column);
const char *char_image(int c);
int line_extent(const char *text);
int cursor_percent(void);
cursor_pair mode_key_command(key_code key, int count);  /* behind mode_command */
cursor_pair undo_key_command(key_code key, int count);  /* behind undo_key_wrapper */
cursor_pair motion_command(key_code key, int count);
cursor_pair scroll_command(key_code key, int count);
cursor_pair goto_line_command(key_code key, int line);
/* Runs a visual command as the visual loop does (handler, cursor stored). */
void run_visual_key(key_code key, int count);

#ifdef __cplusplus
}
#endif
#endif
