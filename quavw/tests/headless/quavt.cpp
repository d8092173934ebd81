// quavt: the editor core with a headless front end, for the tests. Line
// output, messages and error boxes go to standard output and standard error
// (or, with QUAVT_KEYS, into the terminal model's grid); what a window would
// show beside the text (title, panes, busy state, beeps, the caret) goes to
// the QUAVT_LOG file; QUAVT_CONFIRM answers the substitute's confirmation
// box in turn (y, n, q for Cancel).
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include "../../core/src/core.h"
#include "headless.h"

namespace {

FILE *log_file;
const char *confirm_answers;
int busy;
char pane_text[3][LINE_MAX_TEXT];
int message_length;
bool new_message;
int32_t *row_lines;

void set_pane(int pane, const char *text) {
  // Only a change of text reaches the log, so an update repeated with the same text adds no line.
  if (strcmp(pane_text[pane], text)) {
    copy_limited(pane_text[pane], text, sizeof pane_text[pane]);
    log_event("pane %d %s", pane, text);
  }
}

void box(const char *text) {
  if (opt_errorbells) log_event("beep");
  // With the model on, descriptor 2 is the grid, so real_write sends the text to the original
  // standard error instead. Nothing translates line ends on that path, hence the explicit carriage
  // return.
  if (model_on) {
    real_write(2, text, (int)strlen(text));
    real_write(2, "\r\n", 2);
  } else {
    fputs(text, stderr);
    fputc('\n', stderr);
    fflush(stderr);
  }
}

// Starts the model before main reads its first key or writes a byte.
struct starter {
  starter() {
    term_init();
    const char *l = getenv("QUAVT_LOG");
    if (l && *l) log_file = fopen(l, "w");
    confirm_answers = getenv("QUAVT_CONFIRM");
    const char *fail = getenv("QUAVT_TEMPFAIL");
    if (fail && *fail) temp_write_fail = atoi(fail);
    if (model_on) m_binmode(stdin, 1);
  }
} start;

}  // namespace

void log_event(const char *format, ...) {
  if (!log_file) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(log_file, format, ap);
  va_end(ap);
  fputc('\n', log_file);
  // Flushed after every event, so the log is complete up to the moment the process ends, however
  // it ends.
  fflush(log_file);
}

int status_reset(int length) {
  if (screen_mode == SM_LINE) return msgline_reset(length);
  // A positive length leaves the old text in the pane, but new_message makes the next
  // status_append replace it; a negative length blanks the pane at once.
  message_length = length > 0 ? length : 0;
  if (length < 0) set_pane(2, "");
  new_message = true;
  return length;
}

int status_append(const char *text) {
  if (screen_mode == SM_LINE) return msgline_append(text);
  if (!text) {
    if (message_length) status_reset(-1);
    return 0;
  }
  char joined[LINE_MAX_TEXT * 2];
  // With "one" in the pane, appending "two" gives "one two" and returns 7; after a status_reset it
  // gives "two" and returns 3.
  if (message_length && !new_message) snprintf(joined, sizeof joined, "%s %s", pane_text[2], text);
  else copy_limited(joined, text, sizeof joined);
  if (strlen(joined) > 2047) return message_length;
  new_message = false;
  set_pane(2, joined);
  message_length = (int)strlen(joined);
  return message_length;
}

void clear_message_pane(void) { set_pane(2, ""); }

void error_box(const char *catalog_format, va_list args) {
  set_busy(0);
  char text[LINE_MAX_TEXT];
  char format[LINE_MAX_TEXT];
  copy_limited(format, message_text(catalog_format), sizeof format);
  vsnprintf(text, sizeof text, format, args);
  box(text);
}

void warning_box(const char *text) { box(text); }

int notice_box(const char *format, ...) {
  char text[LINE_MAX_TEXT];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (model_on) real_write(2, text, (int)strlen(text));
  else fputs(text, stderr);
  return 0;
}

void set_busy(int state) {
  if (state != busy) log_event("busy %d", state);
  busy = state;
}

int is_busy(void) { return busy; }
void enable_menus(int on) { log_event("menus %d", on); }

void set_title_file(const char *name) {
  log_event("title Quav for Windows - [%s]", name && *name ? name : "No File");
}

void set_scroll_range(uint32_t) {}
void enable_scroll_updates(int) {}
void update_line_total(uint32_t, uint32_t) {}

void update_position(uint32_t line, uint32_t column) {
  char text[64];
  snprintf(text, sizeof text, "%u:%u:%u", line_count(), line, column + 1);
  set_pane(0, text);
}

void show_command_mode(void) { set_pane(1, "Command"); }

int confirm_replace(const regmatch_t *match, const char *line, const char *done) {
  (void)line;
  log_event("confirm %s[%.*s]", done, (int)(match->rm_ep - match->rm_sp), match->rm_sp);
  // Each call uses up one answer, so ynq means yes, no, cancel. Once the string runs out, or
  // without one, the answer is yes, as it is for other letters.
  int c = confirm_answers && *confirm_answers ? *confirm_answers++ : 'y';
  return c == 'n' ? CONFIRM_NO : c == 'q' ? CONFIRM_CANCEL : CONFIRM_YES;
}

// The prompt's line is typed into the terminal model: Return accepts, ESC
// (or erasing the whole line) cancels.
char *prompt_line(int prompt) {
  static char line[130];
  int n = 0;
  // Input already waiting on the stack is taken before any key. A newline there ends the prompt
  // with nothing logged and the text returned untrimmed; if the stack runs dry first, the
  // characters so far stay and typing continues the line.
  while (input_stack) {
    int c = pop_input_char();
    if (c == '\r' || c == '\n') {
      line[n] = 0;
      return line;
    }
    if (c == 27) return 0;
    if (n < 127) line[n++] = (char)c;
    if (n >= 127) break;
  }
  log_event("prompt %c", prompt);
  // The line is typed into the front end's own field, not the console.
  struct term_settings keep = term_mode, quiet = {false, false, true, false};
  term_set_mode(&quiet);
  // The destructor puts the caller's mode back on every way out of the loop below, cancelled or
  // accepted.
  struct restore {
    struct term_settings m;
    ~restore() { term_set_mode(&m); }
  } back{keep};
  for (;;) {
    key_code k = term_read_key();
    if (k < 0) return 0;
    if (k == '\r' || k == '\n') break;
    if (k == 27) return 0;
    if (k == 8 || k == QK_BACKSPACE) {
      // Erasing the last character leaves the prompt open and empty; it takes one more backspace
      // to cancel.
      if (n == 0) return 0;
      --n;
      continue;
    }
    // Key 22 quotes the next one, which skips the tests above, so an ESC or Return can become part
    // of the line.
    if (k == 22) {
      k = term_read_key();
      if (k < 0) return 0;
    }
    if (k >= 256) continue;
    if (n < 127) line[n++] = (char)k;
  }
  line[n] = 0;
  char *p = line;
  while (*p == ' ' || *p == '\t') ++p;
  if (prompt == ':')
    while (*p == ':') ++p;
  return p;
}

void post_command_key(key_code key) {
  if (screen_mode == SM_LINE) {
    char *line = prompt_line(key);
    if (!line) return;
    static char command[LINE_MAX_TEXT];
    // prompt_line's buffer is static and the next prompt overwrites it, so the command runs from a
    // copy.
    copy_limited(command, line, sizeof command);
    jmp_buf saved;
    // The outer jump target is set aside while the command runs, so a longjmp to error_jump lands
    // here and not at the caller's setjmp. Both ways out restore it.
    memcpy(saved, error_jump, sizeof saved);
    if (!setjmp(error_jump)) execute_command(command);
    memcpy(error_jump, saved, sizeof saved);
    return;
  }
  push_console_key(0, key);
}

cursor_pair stop_command(key_code, int) {
  if (change_count && opt_autowrite) {
    char none[] = "";
    write_whole_buffer(none, 0, 0);
  }
  minimize_main_window(0);
  return visual_cursor();
}

void minimize_main_window(int) { log_event("minimize"); }
int pump_messages(void) { return 0; }

void set_caret_size(int percent) { log_event("caret %d input %d", percent, input_mode); }

void init_shell_option(void) {
  const char *s = getenv("SHELL");
  if (s) {
    copy_limited(opt_shell, s, OPT_STRING_SIZE);
    strcpy(opt_shellopt, "-c");
    strcpy(opt_shelliopt, "-i");
    return;
  }
  s = getenv("COMSPEC");
  if (!s) s = getenv("ComSpec");
  copy_limited(opt_shell, s ? s : "cmd.exe", OPT_STRING_SIZE);
  strcpy(opt_shellopt, "/c");
  opt_shelliopt[0] = 0;
}

void init_window_option(void) {
  // A value outside 1 to LINES - 1 means the whole screen. On 25 lines, 0 becomes 25 with a scroll
  // of 12.
  if (opt_window <= 0 || opt_window >= LINES) opt_window = LINES;
  visual_state.scroll = opt_scroll = opt_window / 2;
}

void apply_window_option(void) {
  if (opt_window > LINES) opt_window = LINES;
  if (opt_window < 1) opt_window = 1;
  visual_state.scroll = opt_scroll = opt_window / 2;
  // The window is opened to full height first so that clearing and refreshing reach the rows a
  // smaller window gives up. to_virtual stops at maxy, so the refresh must precede the shrinking
  // below.
  stdscr->maxy = (int16_t)(LINES - 1);
  wmove(stdscr, 0, 0);
  wclrtobot(stdscr);
  wnoutrefresh(stdscr);
  stdscr->maxy = (int16_t)(opt_window - 1);
  set_line_limit();
}

cursor_pair mode_command(key_code key, int count) {
  const char *name = 0;
  switch (key) {
    case 'A': case 'a': name = "Append"; break;
    case 'I': case 'i': name = "Insert"; break;
    case 'O': case 'o': name = "Open"; break;
    case 'R': name = "Replace"; break;
    case 'c': name = "Change"; break;
    case 'd': name = "Delete"; break;
    case 'y': name = "Yank"; break;
  }
  if (name) set_pane(1, name);
  cursor_pair c = mode_key_command(key, count);
  if (name) show_command_mode();
  return c;
}

cursor_pair undo_key_wrapper(key_code key, int count) { return undo_key_command(key, count); }
cursor_pair current_position_command(key_code, int) { return visual_cursor(); }

void note_map(int, int, int) {}

int alloc_row_maps(void) {
  free(row_lines);
  row_lines = (int32_t *)calloc((size_t)LINES + 1, sizeof(int32_t));
  if (!visual_state.row_of_line) visual_state.row_of_line = (int32_t *)calloc(512, sizeof(int32_t));
  return row_lines && visual_state.row_of_line;
}

void free_row_maps(void) {
  free(row_lines);
  row_lines = 0;
}

void map_line_rows(int row, int32_t line, const char *text) {
  if (!row_lines || row < 0 || row >= LINES) return;
  row_lines[row] = line;
  if (line < 0) return;
  int w = opt_number ? 8 : 0;
  for (const char *p = text; *p; ++p) {
    // w is the screen column, with 8 columns set aside for the line number; char_width gets the
    // column within the text. At 80 columns with numbers off, 200 one-column characters fill row,
    // row + 1 and row + 2.
    w += char_width((unsigned char)*p, w - (opt_number ? 8 : 0));
    if (w >= COLS && row + 1 < LINES) {
      row_lines[++row] = line;
      w = 0;
    }
  }
}

int32_t row_to_line(int row) {
  // Walks up from the given row to the nearest one holding a positive line number, so a row
  // without a line answers with the line above it.
  for (; row >= 0; --row)
    if (row_lines && row_lines[row] > 0) return row_lines[row];
  return -1;
}

int first_row_of_line(int32_t line) {
  for (int r = 0; r < LINES; ++r)
    if (row_lines && row_lines[r] == line) return r;
  return LINES - 1;
}

int selection_range(void) { return 0; }
int selection_anchor(int32_t *) { return 0; }
void selection_start_line(int32_t) {}
void selection_next_cell(void) {}
void selection_attr(chtype) {}
void selection_end_line(void) {}
void clear_selection(key_code) {}

void destroy_editor_windows(void) {
  uint32_t ends[4];
  temp_file_ends(ends);
  log_event("temporary files: text %u, lines %u, yank %u", ends[0], ends[1], ends[2]);
  if (log_file) {
    fclose(log_file);
    // Later events are then ignored by log_event instead of reaching a closed file.
    log_file = 0;
  }
}
