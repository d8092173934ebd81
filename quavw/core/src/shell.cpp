// Shell escapes and filters: "!", the shell command, and filtering lines
// through a command.
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/proc.h>
#include "core.h"

namespace {

// Holds the last expanded command with its leading "!", so a later substitution copies from the
// second character. have_previous guards it until the first command is stored.
char previous_command[LINE_MAX_TEXT + 2];
bool have_previous;
char bang_text[LINE_MAX_TEXT + 2];

// Characters that would change what the interpreter does with a name.
bool special_to_shell(const char *name) { return strpbrk(name, " \t&|<>^();$`'\"*?[\\%!") != 0; }

// The limit leaves two spare bytes in bang_text, enough for the final zero. It relies on
// command_error not returning, since the copy follows at once.
void append(char *out, size_t &o, const char *s, size_t n) {
  if (o + n > LINE_MAX_TEXT) command_error("1936##Command too long");
  memcpy(out + o, s, n);
  o += n;
}

void append_name(char *out, size_t &o, const char *name) {
  if (special_to_shell(name)) {
    char q[LINE_MAX_TEXT * 2 + 4];
    int n = quote_for_shell(q, sizeof q, name);
    append(out, o, q, (size_t)n);
  } else {
    append(out, o, name, strlen(name));
  }
}

}  // namespace

// Builds the result in bang_text, which the next call overwrites. With "!ls" stored, the text "!
// -l" becomes "!ls -l". The first newline ends the text.
char *expand_bang(char *text) {
  size_t o = 0;
  bool substituted = false;
  bang_text[o++] = '!';
  for (const char *p = text; *p && *p != '\n'; ++p) {
    if (*p == '!') {
      if (!have_previous) command_error("1976##No previous command@to substitute for !");
      append(bang_text, o, previous_command + 1, strlen(previous_command + 1));
      substituted = true;
    } else if (*p == '%') {
      if (!file_name[0]) command_error("1938##No filename@to substitute for %%");
      append_name(bang_text, o, file_name);
      substituted = true;
    } else if (*p == '#') {
      if (!alternate_name[0]) command_error("1939##No alternate filename@to substitute for #");
      append_name(bang_text, o, alternate_name);
      substituted = true;
    } else if (*p == '\\' && (p[1] == '%' || p[1] == '#' || p[1] == '!')) {
      // Drops the backslash and copies the next character plainly, so "\%" gives "%". A backslash
      // before anything else falls through and is kept.
      append(bang_text, o, p + 1, 1);
      ++p;
    } else {
      append(bang_text, o, p, 1);
    }
  }
  bang_text[o] = 0;
  const char *c = bang_text + 1;
  while (is_blank(*c)) ++c;
  // Tested before the store below, so a blank command leaves the previous one in place.
  if (!*c) command_error("1943##Incomplete shell escape command@- use 'shell' to get a shell");
  // The expanded form is what is kept: repeating a command that used "%" reuses the name it had
  // then, not the current file.
  strcpy(previous_command, bang_text);
  have_previous = true;
  if (substituted) {
    if (screen_mode == SM_LINE) end_screen_for_output();
    show_message("%s", bang_text);
    if (screen_mode == SM_LINE) status_reset(-1);
  }
  return bang_text;
}

void bang_command(char *text) {
  if (opt_restrict) command_error("1908##Restricted@environment");
  bool ranged = addr_count != 0;
  char *cmd = expand_bang(text);
  static char command[LINE_MAX_TEXT + 2];
  strcpy(command, cmd + 1);
  if (!ranged) {
    begin_line_output();
    if (opt_warn && change_count) report_warning("1977##[No write]|[No write since last change]");
    fflush(stdout);
    // The terminal goes back to its shell settings only while the command runs, and is restored
    // before a failure is reported.
    if (screen_mode != SM_LINE && curses_up) reset_shell_mode();
    int r = m_system(command, opt_shell, opt_shellopt);
    if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
    if (r == -1) system_error(opt_shell);
  } else {
    default_range();
    filter_lines(command, addr1, addr2);
    uint32_t n = line_count();
    if (current_line > n) current_line = n;
  }
  if (screen_mode == SM_LINE && !opt_quiet) {
    show_message(0);
    fputs("!\n", stdout);
    fflush(stdout);
  }
}

namespace {
// What a filter has open: its command's pipe, its output file and that
// file's name. An error anywhere in the filter closes them and removes the
// file before it goes on to the command loop.
struct filter_files {
  char *name;
  FILE *pipe, *out;
} ff;

// Null tests let this run at whatever stage the filter stopped. The pipe is closed first, which
// waits for the command, so the command is no longer writing when its file is removed.
void close_filter_files(void * = 0) {
  if (ff.pipe) pclose(ff.pipe);
  if (ff.out) fclose(ff.out);
  if (ff.name) {
    remove(ff.name);
    free(ff.name);
  }
  ff = {0, 0, 0};
}
}  // namespace

void filter_lines(const char *command, uint32_t first, uint32_t last) {
  uint32_t old = line_count();
  if (opt_restrict) command_error("1908##Restricted@environment");
  char pfx[] = "QV";
  char *name = tempnam(opt_directory, pfx);
  if (!name) system_error("439##Temporary file error");
  set_busy(1);
  if (last > old) last = old;
  size_t sl = strlen(opt_shell);
  if (sl >= 11 && !strcasecmp(opt_shell + sl - 11, "COMMAND.COM"))
    for (char *p = name; *p; ++p)
      if (*p == '/') *p = '\\';
  static char full[LINE_MAX_TEXT + 8];
  // The 2 counts the " >" put between command and name. The name is freed by hand because ff does
  // not own it yet.
  if (strlen(command) + 2 + strlen(name) > LINE_MAX_TEXT) {
    free(name);
    command_error("1936##Command too long");
  }
  snprintf(full, sizeof full, "%s >%s", command, name);
  // From here ff owns the name, and it is filled before the cleanup is pushed so that an error
  // finds it.
  ff = {name, 0, 0};
  push_cleanup(close_filter_files, 0);
  if (screen_mode != SM_LINE && curses_up) reset_shell_mode();
  fflush(stdout);
  ff.pipe = m_popen(full, "wb", opt_shell, opt_shellopt);
  if (!ff.pipe) {
    // Restoring the screen may change errno, so the reason for the failure is saved around it.
    int err = errno;
    if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
    errno = err;
    system_error(command);
  }
  if (screen_mode == SM_LINE) ltsave(first);
  static char line[LINE_MAX_TEXT];
  bool reading = true;
  uint32_t count = first <= last ? last - first + 1 : 0;
  for (uint32_t i = first; i <= last && reading; ++i) {
    get_line(i, line);
    size_t len = strlen(line);
    // A command that stops reading gets no more lines.
    if (fwrite(line, 1, len, ff.pipe) != len || fputs(opt_tosscr ? "\r\n" : "\n", ff.pipe) < 0) reading = false;
    if ((i & 255) == 0) pump_messages();
  }
  // Ends the command's input and waits for it to exit, so its output is complete before the file
  // is opened below.
  pclose(ff.pipe);
  ff.pipe = 0;
  if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
  if (count) {
    // Marks are cleared while the line numbers still lead to the old lines; after the deletion
    // they would not.
    for (uint32_t i = first; i <= last; ++i) clear_marks(line_offset(i));
    delete_lines(first, count);
  }
  if (screen_mode == SM_LINE && count > (uint32_t)opt_report) show_message("1978##%d lines !ed", (int)count);
  ++change_count;
  ff.out = fopen(name, "r");
  // Output goes in after this line, and 0 means the top of the buffer. The test keeps the unsigned
  // value from wrapping.
  uint32_t at = first ? first - 1 : 0;
  bool too_many = false;
  if (ff.out) {
    static uint32_t batch[256];
    uint32_t k = 0;
    while (fgets(line, sizeof line, ff.out)) {
      size_t len = strlen(line);
      if (len && line[len - 1] == '\n') {
        line[--len] = 0;
      } else if (len == sizeof line - 1) {
        int c;
        while ((c = getc(ff.out)) != EOF && c != '\n') {
        }
      }
      // Lines waiting in the batch are not in line_count yet, so k is added. Those already read
      // are still inserted after the loop.
      if (line_count() + k >= MAX_LINES) {
        too_many = true;
        break;
      }
      batch[k++] = put_line(line);
      if (k == 256) {
        insert_line_offsets(at, batch, k);
        at += k;
        k = 0;
      }
    }
    if (k) {
      insert_line_offsets(at, batch, k);
      at += k;
    }
  }
  // Popped before the direct call, so the error below cannot run the cleanup again.
  pop_cleanup();
  close_filter_files();
  if (too_many) {
    set_busy(0);
    command_error("1906##Not that many lines@in buffer");
  }
  current_line = at ? at : (line_count() ? 1 : 0);
  buffer_empty = line_count() == 0;
  report_line_change(old, "!");
  set_busy(0);
}

void shell_command(void) {
  if (opt_restrict) command_error("1908##Restricted@environment");
  begin_line_output();
  fflush(stdout);
  if (screen_mode != SM_LINE && curses_up) reset_shell_mode();
  int r = m_system(0, opt_shell, opt_shelliopt);
  if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
  if (r == -1) system_error(opt_shell);
}
