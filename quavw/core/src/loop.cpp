// The command loop, messages and errors.
#include <errno.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "core.h"

// Reads editor commands from a terminal, a file or a yank buffer, runs them, and carries errors
// back to the active loop. command_loop saves the global source and error_jump, installs its own
// and puts the old ones back on leaving, so loops can nest. command_error runs the cleanup stack,
// resets shared state and jumps to error_jump. It does not return, so a setjmp on error_jump must
// come first. Message texts are cut to their terse or verbose form in one shared buffer.
int screen_mode = SM_VISUAL;
jmp_buf error_jump;
uint32_t current_line;
int interrupted;
int stdin_interactive;
int source_depth;
int startup_sourcing;
int startup_done;
int file_count, file_index;
char **file_vector;
int file_vector_owned;
char *edit_line;
int readonly_from_cmdline;
int recover_flag;
int terminal_width = 80;
struct command_source source;

void buffer_unpin_all();
struct line_table *copy_line_table(struct line_table *src);

namespace {
char message_buffer[LINE_MAX_TEXT];

struct cleanup {
  cleanup_fn fn;
  void *arg;
};
cleanup cleanups[8];
int ncleanups;

void run_cleanups() {
  while (ncleanups > 0) {
    // Popped before it is called, so a cleanup that itself raises command_error is not run again
    // by the nested run_cleanups.
    cleanup c = cleanups[--ncleanups];
    c.fn(c.arg);
  }
}
}  // namespace

void push_cleanup(cleanup_fn fn, void *arg) {
  // Deeper than the commands nest: the oldest runs now rather than never.
  if (ncleanups == 8) {
    cleanup c = cleanups[0];
    memmove(cleanups, cleanups + 1, 7 * sizeof(cleanup));
    --ncleanups;
    c.fn(c.arg);
  }
  cleanups[ncleanups++] = {fn, arg};
}

void pop_cleanup(void) {
  if (ncleanups > 0) --ncleanups;
}

void copy_limited(char *dst, const char *src, size_t room) {
  size_t n = strlen(src);
  if (n >= room) n = room - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
}

// A catalog text with its terse or verbose form, for texts that are not
// formats of command_error (names given to system_error, start-up reports).
const char *resolve_text(const char *catalog_format) {
  if (!strstr(catalog_format, "##")) return catalog_format;
  return message_text(catalog_format);
}

void sigint_handler(int sig) {
  // Installs itself again because some systems restore the default action once a signal is
  // delivered. Beyond that it just raises a flag for other code to poll.
  signal(sig, sigint_handler);
  interrupted = 1;
}

void command_loop(const char *path, struct yank_buffer *buffer) {
  if (source_depth >= 4) command_error("1949##Too many nested sources");
  char *line = (char *)malloc(LINE_MAX_TEXT);
  if (!line) command_error("1949##Too many nested sources");
  struct command_source saved = source;
  if (path) {
    FILE *fp = fopen(path, "r");
    if (!fp) {
      free(line);
      if (startup_sourcing) return;
      system_error(path);
    }
    source.in = fp;
    source.buffer = 0;
  } else if (buffer) {
    struct line_table *copy = copy_line_table(buffer->lines);
    if (!copy) {
      free(line);
      command_error("1949##Too many nested sources");
    }
    // The depth check at the top keeps source_depth at 0 to 3 here, so each nested loop has its
    // own slot.
    static struct yank_buffer copies[4];
    struct yank_buffer *b = &copies[source_depth];
    b->lines = copy;
    b->count = copy->count;
    b->whole = buffer->whole;
    source.in = 0;
    source.buffer = b;
    source.next = 1;
  } else {
    source.in = stdin;
    source.buffer = 0;
  }
  jmp_buf saved_jump;
  memcpy(saved_jump, error_jump, sizeof saved_jump);
  // Reached a second time through longjmp: undo this loop's setup, then command_error(0) hands the
  // error to the enclosing loop without a second message. path, line, saved and saved_jump are
  // read here, so they must not be reassigned after setjmp, or their values would be
  // indeterminate.
  if (setjmp(error_jump)) {
    memcpy(error_jump, saved_jump, sizeof saved_jump);
    struct command_source mine = source;
    source = saved;
    if (path && mine.in) fclose(mine.in);
    if (mine.buffer) free_yank_table(mine.buffer->lines);
    free(line);
    --source_depth;
    command_error(0);
  }
  source.interactive = source.in ? (uint8_t)(isatty(fileno(source.in)) != 0) : 0;
  if (source.interactive) {
    fputs("\r\n", stdout);
    fflush(stdout);
  }
  ++source_depth;
  for (;;) {
    show_message(0);
    if (source.interactive && opt_prompt && !opt_quiet) {
      fputs(":", stdout);
      fflush(stdout);
    }
    pump_messages();
    if (!read_command(line, LINE_MAX_TEXT)) {
      if (!source.interactive) break;
      // End of input at a terminal does not end the loop; it becomes a command line holding ^D.
      strcpy(line, "\x04\n");
    }
    clear_message_pane();
    enable_scroll_updates(0);
    execute_command(line);
    enable_scroll_updates(1);
    update_line_total(line_count(), current_line);
    // A terminal loop ends once screen_mode is no longer SM_LINE, while a file or buffer is read
    // to its end in either mode.
    if (!(screen_mode == SM_LINE || !source.interactive)) break;
  }
  --source_depth;
  struct command_source mine = source;
  memcpy(error_jump, saved_jump, sizeof saved_jump);
  source = saved;
  if (path && mine.in) fclose(mine.in);
  if (mine.buffer) free_yank_table(mine.buffer->lines);
  free(line);
}

char *read_command(char *buf, int size) {
  if (source.buffer) {
    struct line_table *t = source.buffer->lines;
    if (!t || source.next > t->count) return 0;
    select_line_table(t);
    static char text[LINE_MAX_TEXT];
    get_line(source.next++, text);
    select_line_table(0);
    size_t n = strlen(text);
    if (n + 2 > (size_t)size) command_error("1936##Command too long");
    memcpy(buf, text, n);
    buf[n] = '\n';
    buf[n + 1] = 0;
    return buf;
  }
  FILE *in = source.in;
  if (!fgets(buf, size, in)) {
    if (source.interactive) clearerr(in);
    return 0;
  }
  size_t n = strlen(buf);
  if (n == 0 || buf[n - 1] != '\n') {
    if (n >= (size_t)size - 1) {
      int c;
      // The buffer filled before a newline came. The rest of the line is thrown away, or its tail
      // would be read as the next command.
      while ((c = getc(in)) != EOF && c != '\n') {
      }
      command_error("1936##Command too long");
    }
    buf[n++] = '\n';
    buf[n] = 0;
  }
  // A ^D just before the newline is dropped, so "p\x04\n" becomes "p\n". A line of ^D alone
  // shrinks to "\n", leaves n at 1 and counts as end of input.
  if (n >= 2 && buf[n - 2] == 0x04) {
    buf[n - 2] = '\n';
    buf[--n] = 0;
    if (n == 1) return 0;
  }
  return buf;
}

const char *message_text(const char *catalog_format) {
  const char *text = m_strmsg(catalog_format);
  copy_limited(message_buffer, text, sizeof message_buffer);
  // With "No previous re|No previous regular expression", terse keeps the part before the bar and
  // verbose moves the part after it to the front. With "@" instead, terse cuts there and verbose
  // turns each "@" into a blank.
  char *bar = strchr(message_buffer, '|');
  if (bar) {
    if (opt_terse) *bar = 0;
    else memmove(message_buffer, bar + 1, strlen(bar + 1) + 1);
  } else {
    char *at = strchr(message_buffer, '@');
    if (at) {
      if (opt_terse) *at = 0;
      else
        for (; at; at = strchr(at, '@')) *at = ' ';
    }
  }
  return message_buffer;
}

void show_message(const char *catalog_format, ...) {
  if (!catalog_format) {
    status_append(0);
    return;
  }
  static char buf[LINE_MAX_TEXT];
  va_list ap;
  va_start(ap, catalog_format);
  vsnprintf(buf, sizeof buf, m_strmsg(catalog_format), ap);
  va_end(ap);
  status_append(buf);
}

void show_char(int c) {
  char s[2] = {(char)c, 0};
  status_append(s);
}

void report_warning(const char *catalog_format, ...) {
  va_list ap;
  va_start(ap, catalog_format);
  error_box(catalog_format, ap);
  va_end(ap);
}

void command_error(const char *catalog_format, ...) {
  run_cleanups();
  set_busy(0);
  show_command_mode();
  if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
  if (catalog_format) {
    va_list ap;
    va_start(ap, catalog_format);
    error_box(catalog_format, ap);
    va_end(ap);
  }
  in_group = 0;
  global_active = 0;
  select_line_table(0);
  buffer_unpin_all();
  flush_input();
  if (input_mode) {
    input_mode = 0;
    set_caret_size(opt_cursor);
  }
  if (!stdin_interactive) editor_exit(1);
  reset_repeat();
  longjmp(error_jump, 1);
}

void system_error(const char *name) {
  // Saved first, since the calls below may change errno before strerror uses it.
  int err = errno;
  static char what[LINE_MAX_TEXT];
  copy_limited(what, resolve_text(name), sizeof what);
  command_error("\"%s\" %s", what, strerror(err));
}

void editor_exit(int status) {
  if (curses_up && isendwin() == 0 && command_input_pending()) {
    screen_mode = SM_LINE;
    post_command_key(':');
  }
  if (curses_up) {
    endscreen();
    curses_up = 0;
  }
  destroy_editor_windows();
  remove_temp_files();
  exit(status);
}
