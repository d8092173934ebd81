// The editor core's own declarations, shared by its modules. What a front
// end sees is in quavw/front.h.
#ifndef QUAVW_CORE_H
#define QUAVW_CORE_H
#include <quavw/front.h>
#include <stdio.h>
#include <zeb/locale.h>
#include <zeb/msg.h>
#include <zeb/path.h>
#include <zeb/proc.h>
#include <zeb/stdio.h>

#define LINE_MAX_TEXT 2048   // a line buffer; text is at most 2047 bytes
#define MAX_LINES 500000u

// ---------------------------------------------------------------- start-up
extern int stdin_interactive;
extern int source_depth;
extern int startup_sourcing;
extern int startup_done;       // the start-up contexts have been left
extern int file_count, file_index;
extern char **file_vector;
extern int file_vector_owned;  // the vector is an expansion's own allocation
extern char *edit_line;        // the 2048-byte edit-line buffer
extern int readonly_from_cmdline;
extern int recover_flag;

struct command_source {
  FILE *in;
  struct yank_buffer *buffer;  // the buffer executed (a copy), or NULL
  uint32_t next;               // next line of the buffer, from 1
  uint8_t interactive;
};
extern struct command_source source;

void command_loop(const char *path, struct yank_buffer *buffer);
char *read_command(char *buf, int size);
void show_char(int c);
const char *resolve_text(const char *catalog_format);
void sigint_handler(int sig);

// ---------------------------------------------------------------- buffer
#define TF_TEXT 0
#define TF_LINES 1
#define TF_YANK 2
#define TF_NAME 3

struct mark { uint32_t offset; int16_t column; int16_t spare; };
extern struct mark marks[26];
extern struct line_table *cur_table;   // the selected table (line functions)
extern struct line_table *buf_tables[3];  // current, undo, other-mode
extern int undo_valid;

void buffer_init(void);
void buffer_setup(void);       // the cache, at first use
void buffer_reset(void);
void remove_temp_files(void);
void flush_cache(void);
void write_name_file(const char *name);
void delete_line(uint32_t n);
void get_text(uint32_t offset, int file, char *buf);   // the record at offset, 2048 bytes
void insert_line_offsets(uint32_t after, const uint32_t *offsets, uint32_t n);
int32_t find_line(uint32_t offset);
void check_line(uint32_t n);
uint32_t line_entry(uint32_t n);         // with bit 31
void set_line_entry(uint32_t n, uint32_t entry);
struct line_table *new_yank_table(void);
void free_yank_table(struct line_table *table);
uint32_t load_file(FILE *stream, int32_t after, const char *name, int quiet, int is_new);
int undo_swap(void);
void move_marks(uint32_t old_offset, uint32_t new_offset);
void clear_marks(uint32_t offset);
int marks_in_use(void);
void remember_cursor(void);
void restore_cursor(void);
void adjust_line_refs(uint32_t line, int delta);
void clear_buffer(void);       // every line gone, marks unset (a new edit)
extern uint32_t prev_context_line;  // the line before the last absolute jump
extern uint32_t global_pos, global_end;  // the walk of a global command
extern int global_active;
extern int temp_write_fail;    // tests: the write-back after this many fails once (-1 never)
uint32_t put_yank_line(struct line_table *t, const char *text);
// A yank table emptied for a new cut: its records at the yank file's end,
// when no one else can reach them, are given back.
void restart_yank_table(struct line_table *t);

// ---------------------------------------------------------------- commands
struct command_row { const char *name; uint32_t id; uint32_t flags; };
extern const struct command_row line_command_table[];
extern uint32_t addr1, addr2;
extern int addr_count;
extern int bang;
extern int last_exec_buffer;
extern int last_print_flags;

const struct command_row *find_command(const char *name);
char *parse_range(char *text);
char *parse_address(int delimiter, char *text, uint32_t *out, int *out_column, int column);
char *parse_count(char *text, uint32_t minimum);
char *check_flags(char *text);
void default_range(void);
int is_command_end(int c);
char *skip_plus_command(char *text);
extern char *plus_text;   // the word after "+", NULL none
void buffer_unpin_all(void);
void temp_file_ends(uint32_t out[4]);   // the next append offset of each file
char *skip_blanks(char *p);
char *common_tail(char *p);
char *check_end(char *p);

// ---------------------------------------------------------------- patterns
#define SLOT_SEARCH 0
#define SLOT_SUBST 1
char *compile_pattern(char *text, int delimiter, int slot);
regex_t *last_pattern_re(void);
int match_at(const char *line, int column);
int match_before(const char *line, int column);
uint32_t search_lines(int backward, uint32_t from);
char *parse_replacement(char *text, int delimiter);
char *substitute_command(char *text, int kind);
char *global_command(char *text, int invert);
char *next_global_line(void);
void use_substitute_pattern(void);
void report_line_change(uint32_t old_count, const char *name);
extern int last_match_column;

// ---------------------------------------------------------------- line commands
char *print_lines(int flags, char *trailing);
int print_line(const char *text, int list, int number, int end_line, uint32_t line_number,
               int column);
void text_input(int bang);
char *copy_move(int move, char *text, const char *command_name);
void yank_range(int buffer, int op);
uint32_t put_buffer(uint32_t line, int name);
void join_command(int bang);
void join_lines(uint32_t first, uint32_t last, int keep_blanks);
char *z_command(char *text, int print);
void undo_command(void);
void shift_range(int direction, uint32_t first, uint32_t last, int amount);
int indent_width(const char *text);
int make_indent(char *out, int width);
extern uint32_t z_first, z_last;

// ---------------------------------------------------------------- files
extern char alternate_name[2048];
extern uint32_t alternate_line;
extern int32_t return_line;
extern int edited_flag;
extern int quit_warnings;
extern char *crypt_key;
char *file_argument(char **text, int mode);
char *expand_names(char *text, int single);
void set_file_name(const char *name);
void edit_file(const char *name);
void read_file_command(char *text);
void write_command(char *text, int append, int force);
void check_overwrite(const char *name);
int change_dir(const char *name);
void show_file_status(void);
FILE *open_input(const char *name, int is_command);
// What a command error must undo before it unwinds or ends the editor: the
// streams and files a command has open. Pushed and popped in turn; an error
// runs the pushed ones, newest first.
typedef void (*cleanup_fn)(void *arg);
void push_cleanup(cleanup_fn fn, void *arg);
void pop_cleanup(void);   // the newest, without running it
void close_input(FILE *fp, int is_pipe);
uint32_t load_stream(FILE *fp, int32_t after, const char *name, int quiet, int is_pipe);
void key_prompt(void);
FILE *crypt_pipe(const char *name, const char *mode);
void args_command(void);
char *next_command(char *text, int id);
int quote_for_shell(char *out, int room, const char *name);

// ---------------------------------------------------------------- shell
char *expand_bang(char *text);
void bang_command(char *text);
void filter_lines(const char *command, uint32_t first, uint32_t last);
void shell_command(void);

// ---------------------------------------------------------------- screen
extern int curses_up;          // initscr has run
extern int line_limit;         // held-line limit (bytes)
extern int held_extent;
extern int beep_count;
extern int line_output_begun;
void screen_setup(void);
void visual_loop(void);
int read_count_and_key(int *count);
cursor_pair beep_key(key_code key, int count);
void beep(void);
void begin_line_output(void);
void reset_line_output(void);
void end_screen_for_output(void);
void draw_line(int row, int32_t line, const char *text);
void redraw_window_at(uint32_t top);
int display_column(const char *text, const char *end);
void move_to_column(int column);
int image_length(const char *text);
void add_char_image(int c);
int insert_char(int c);
void delete_char(void);
void delete_chars(int n);
void quit_visual_mode(void);
void held_changed(void);
void clamp_held_cursor(void);
extern uint32_t held_text_offset;
// What the screen remembers of its rows (by line and text offset) goes: the
// next drawing draws every row. For anything that draws into the window
// rows or clears them behind the layout's back.
void forget_screen_rows(void);
void apply_window(void);   // apply_window_option, then the rows forgotten
extern int redraw_every_row;   // tests: every layout draws every row afresh
extern int held_count_when_drawn;

// ---------------------------------------------------------------- options
extern struct option_entry option_table[];
void list_all_options(void);
void list_changed_options(void);
int parse_option_number(const char **p);

// ---------------------------------------------------------------- visual keys
extern int wanted_column;
extern int last_search_dir;
void init_visual_table(void);
const char *line_text(uint32_t line);
int column_offset(int column, const char *text);
void want_column(const char *text, int offset);
cursor_pair visual_cursor(void);
void set_visual_cursor(cursor_pair c);
cursor_pair colon_command(key_code key, int count);
cursor_pair search_command(key_code key, int count);

// ---------------------------------------------------------------- operators
extern int append_flag;
extern struct yank_buffer *last_buffer;
extern int last_buffer_name;
extern int change_column;
extern int undo_column;
extern int remembered_indent;
extern int cut_within_line, cut_whole_lines;
struct yank_buffer *buffer_of(int name);
int buffer_name_of(const struct yank_buffer *b);
uint32_t cut_range(int op, uint32_t sline, int scol, uint32_t eline, int ecol,
                   struct yank_buffer *buffer, int name);
cursor_pair operator_key(key_code key, int count);
cursor_pair apply_operator(int op, uint32_t sline, int scol, uint32_t eline, int ecol,
                           struct yank_buffer *buffer, int name);
void clear_yank_buffer(struct yank_buffer *b);
void buffer_get_line(struct yank_buffer *b, uint32_t n, char *out);

// ---------------------------------------------------------------- input
cursor_pair input_command(key_code key, int count);
cursor_pair replace_char(key_code key, int count);
cursor_pair toggle_case(key_code key, int count);
cursor_pair join_key(key_code key, int count);
cursor_pair undo_key(void);
cursor_pair undo_line_key(void);
cursor_pair zz_key(key_code key, int count);
void open_line(void);

// ---------------------------------------------------------------- keys
extern int recording;
void load_function_keys(void);
void list_maps(int kind);
key_code read_key(void);
key_code mapped_read_key(int kind);
int line_mode_key(void);
void start_repeat(key_code key, int count);
void stop_repeat(void);
void reset_repeat(void);
cursor_pair repeat_command(key_code key, int count);
cursor_pair execute_buffer(key_code key, int count);
int insert_previous(void);
char *unescape(char *text, int escape, const char *delimiters);
int recording_at_start(void);
const char *recorded_text(void);
void trim_recording(int n);
extern int replaying;          // "." is replaying its keys
extern int repeat_key_recorded;
extern int expansions_this_key;

// ---------------------------------------------------------------- tags
void tag_command(char *name, int force);
void tag_init(void);
cursor_pair tag_word_command(key_code key, int count);
cursor_pair window_line_command(key_code key, int count);
cursor_pair mark_command(key_code key, int count);
cursor_pair find_command_key(key_code key, int count);

// ---------------------------------------------------------------- helpers
static inline int is_blank(int c) { return c == ' ' || c == '\t'; }
void copy_limited(char *dst, const char *src, size_t room);
#endif
