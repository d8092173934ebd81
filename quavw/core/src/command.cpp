// The line-mode command table, addresses and dispatch.
#include <ctype.h>
#include <string.h>
#include "core.h"

// Reads one line of command text and runs each command in it. execute_command has parse_range fill
// addr1, addr2 and addr_count, looks the name up in line_command_table, checks the row's flags and
// passes the row to run_command, which picks a handler by id. Handlers take the addresses and bang
// from these globals and hand back the place where they stopped reading, so a '|' or newline found
// there starts the next command. Validation comes before most edits, and the code after a
// command_error call relies on that call not returning.
uint32_t addr1, addr2;
// How many addresses the command has: 0, 1 or 2. A trailing count also raises it to 2, because
// parse_count turns the count into a range.
int addr_count;
int bang;
// Zero until a buffer has been run. do_execute sets it only once the buffer is known to hold
// lines, so a failed attempt keeps the earlier name.
int last_exec_buffer;
char *plus_text;   // the word after "+" of edit, next and visual; NULL none

enum {
  F_BANG = 0x01, F_ONE = 0x02, F_TWO = 0x04, F_NOVISUAL = 0x08, F_COUNT = 0x10, F_END = 0x20
};

// Row order decides abbreviations, since find_command takes the first row that starts with the
// typed text: "s" is substitute because that row stands before set, and "u" is undo, not
// unabbreviate. The third column is the F_ bits added together, so 0x06 allows one or two
// addresses and 0x16 also allows a count. The row with a null name ends both scans.
const struct command_row line_command_table[] = {
    {"append", 1, 0x2b},     {"abbreviate", 0, 0x00}, {"args", 2, 0x20},
    {"change", 3, 0x3f},     {"cd", 53, 0x01},        {"chdir", 53, 0x01},
    {"copy", 4, 0x06},       {"delete", 5, 0x06},     {"dp", 54, 0x06},
    {"dl", 55, 0x06},        {"edit", 6, 0x01},       {"quil", 6, 0x01},
    {"file", 7, 0x00},       {"global", 8, 0x07},     {"insert", 9, 0x2b},
    {"join", 10, 0x17},      {"k", 11, 0x02},         {"list", 12, 0x16},
    {"move", 14, 0x06},      {"mark", 11, 0x02},      {"map", 13, 0x01},
    {"next", 15, 0x01},      {"number", 16, 0x16},    {"#", 16, 0x16},
    {"open", 17, 0x0a},      {"print", 19, 0x16},     {"P", 19, 0x16},
    {"preserve", 18, 0x00},  {"put", 20, 0x02},       {"quit", 21, 0x21},
    {"read", 22, 0x02},      {"recover", 23, 0x00},   {"rewind", 24, 0x21},
    {"substitute", 28, 0x06}, {"set", 25, 0x00},      {"shell", 26, 0x20},
    {"source", 27, 0x00},    {"stop", 29, 0x21},      {"t", 4, 0x06},
    {"tag", 30, 0x01},       {"undo", 32, 0x20},      {"unabbreviate", 31, 0x00},
    {"unmap", 33, 0x01},     {"v", 34, 0x06},         {"version", 35, 0x20},
    {"visual", 36, 0x03},    {"write", 37, 0x07},     {"wn", 38, 0x07},
    {"wq", 39, 0x07},        {"xit", 40, 0x07},       {"yank", 41, 0x06},
    {"z", 42, 0x02},         {"<", 43, 0x16},         {">", 44, 0x16},
    {"!", 45, 0x06},         {"&", 46, 0x06},         {"~", 47, 0x06},
    {"=", 48, 0x02},         {"newline", 49, 0x06},   {"", 50, 0x06},
    {"\x04", 51, 0x00},      {"\"", 52, 0x00},        {"@", 56, 0x00},
    {"*", 56, 0x00},         {0, 0, 0},
};

namespace {

char *skip_space_tab(char *p) {
  while (is_blank(*p)) ++p;
  return p;
}

// An optional buffer name after delete, yank and put.
char *buffer_letter(char *p, int *name) {
  // Only a letter counts as a name, so a digit is left for parse_count. A letter that is also a
  // print flag is still taken as the name: "delete p" uses buffer p.
  p = skip_space_tab(p);
  *name = 0;
  if (isalpha((unsigned char)*p)) *name = *p++;
  return p;
}

void do_mark(char *&p) {
  p = skip_space_tab(p);
  int c = tolower((unsigned char)*p);
  if (c < 'a' || c > 'z') command_error("Mark what?|%s requires following letter", "mark");
  ++p;
  // The rest of the command is checked before the mark is stored, so trailing junk leaves the old
  // mark alone.
  p = check_end(p);
  uint32_t line = addr_count ? addr1 : current_line;
  struct mark &m = marks[c - 'a'];
  // A mark holds a text offset, not a line number. A line outside the buffer has no offset, so the
  // mark gets the value that parse_address reports as undefined.
  if (line == 0 || line > line_count()) m.offset = 0xFFFFFFFFu;
  else m.offset = line_offset(line);
  m.column = 0;
}

void do_append(int id, char *&p) {
  p = check_end(p);
  uint32_t line = addr_count ? addr1 : current_line;
  if (id == 9 && line > 0) --line;
  ltsave(line + 1);
  addr1 = line;
  text_input(bang);
}

void do_change(char *&p) {
  p = check_end(p);
  default_range();
  // Kept in a local because addr1 is reused below as the line to append after.
  uint32_t start = addr1;
  ltsave(addr1);
  yank_range(YB_UNNAMED, 'c');
  addr1 = start - 1;
  current_line = addr1;
  text_input(bang);
  if (current_line == start - 1) {
    uint32_t n = line_count();
    current_line = start <= n ? start : n;
  }
}

void do_delete_yank(uint32_t id, char *&p) {
  int name;
  p = buffer_letter(p, &name);
  p = skip_space_tab(p);
  if (isdigit((unsigned char)*p)) p = parse_count(p, 1);
  // Looks at the flags before any text is touched. The pointer does not advance, because
  // common_tail reads the same flags again to print.
  if (id == 5 || id == 41) check_flags(p);
  default_range();
  int op = id == 41 ? 'y' : 'd';
  if (name) yank_range(name, op);
  else yank_range(op == 'y' ? YB_UNNAMED : 0, op);
  // The old addresses may name lines that are gone, so these two ids print the current line
  // instead. An emptied buffer has no line to print and only the end of the command is checked.
  if (id == 54 || id == 55) {
    if (line_count()) {
      addr1 = addr2 = current_line;
      addr_count = 1;
      p = print_lines(id == 55 ? 1 : 0, p);
    }
    p = check_end(p);
  } else if (line_count()) {
    p = common_tail(p);
  } else {
    p = check_end(p);
  }
}

void do_newline(char *&p) {
  uint32_t n = line_count();
  // With no address the command steps to the next line, and on the last line it fails.
  // execute_command fills in the current line during a global, so there it does not step.
  if (addr_count == 0) {
    if (current_line >= n) command_error("1900##At EOF|At end-of-file");
    addr1 = addr2 = current_line + 1;
    addr_count = 1;
  }
  // Outside line mode, a single address with nothing chained after it only moves the current line.
  // The result of print_lines is dropped so that p still points at the '|' the caller looks for.
  if (screen_mode == SM_LINE || addr_count == 2 || *p == '|') {
    default_range();
    print_lines(4, p);
  } else {
    uint32_t line = addr_count == 2 ? addr2 : addr1;
    if (!line) line = 1;
    check_line(line);
    current_line = line;
  }
}

void do_scroll(char *&p) {
  uint32_t n = line_count();
  uint32_t first = current_line + 1;
  if (first > n) command_error("1906##Not that many lines@in buffer");
  uint32_t last = current_line + (uint32_t)(opt_scroll > 0 ? opt_scroll : 1);
  if (last > n || last < first) last = n;
  begin_line_output();
  putchar('\n');
  addr1 = first, addr2 = last, addr_count = 2;
  char empty[] = "";
  print_lines(4, empty);
  (void)p;
}

void do_execute(char *&p) {
  p = skip_space_tab(p);
  int name = 0;
  // The command's own character is already consumed, so "@@" arrives here as "@" and, like a
  // missing name, repeats the last buffer.
  if (*p == '@' || *p == '*') ++p;
  else if (!is_command_end(*p)) name = *p++;
  if (!name) {
    if (!last_exec_buffer) command_error("2747##No last buffer executed");
    name = last_exec_buffer;
  }
  struct yank_buffer *b = find_buffer(name);
  if (!b->lines || b->lines->count == 0) command_error("1929##Nothing in buffer '%c'.", name);
  // Stored before the buffer runs, so a repeat command inside the buffer finds this name.
  last_exec_buffer = name;
  command_loop(0, b);
}

void do_write(uint32_t id, char *&p) {
  p = skip_space_tab(p);
  int append = 0;
  if (p[0] == '>') {
    if (p[1] != '>') command_error("1899##Write forms are 'w' and 'w>>'");
    append = 1;
    p += 2;
  }
  write_command(p, append, bang);
  // The write takes the whole rest of the text, so a '|' in it does not start another command.
  p += strlen(p);
  if (id == 38) {
    char none[] = "";
    next_command(none, 15);
  } else if (id == 39) {
    quit_editor(0);
  }
}

void do_shift(uint32_t id, char *&p) {
  int amount = opt_shiftwidth;
  // One character was consumed as the command name and each further one adds a shiftwidth: ">>>"
  // with a width of 8 shifts by 24. A mixed "><" stops the loop, and check_flags then rejects the
  // leftover character.
  while (*p == '<' || *p == '>') {
    if ((id == 43) != (*p == '<')) break;
    amount += opt_shiftwidth;
    ++p;
  }
  p = skip_space_tab(p);
  if (isdigit((unsigned char)*p)) p = parse_count(p, 1);
  check_flags(p);
  default_range();
  shift_range(id == 43 ? '<' : '>', addr1, addr2, amount);
  current_line = addr2 <= line_count() ? addr2 : line_count();
  p = common_tail(p);
}

void do_visual(uint32_t id, char *&p) {
  if (screen_mode != SM_LINE) {
    // visual inside visual mode edits a file, as edit does.
    return;
  }
  // Checked while still in line mode, so a bad address is reported before the screen is set up or
  // the mode changes.
  if (addr_count) check_line(addr1);
  uint32_t line = addr_count ? addr1 : current_line;
  if (!curses_up) screen_setup();
  int was_ended = isendwin() != 0;
  screen_mode = id == 17 ? SM_OPEN : SM_VISUAL;
  if (was_ended) {
    current_line = line;
    z_first = z_last = 0;
    p = z_command(p, 0);
    if (line_count()) {
      uint32_t top = z_first ? z_first : (line ? line : 1);
      visual_state.top_line = top;
      visual_state.bottom_line = top + (uint32_t)opt_window;
    }
  }
  p = check_end(p);
  sync_cursor();
  visual_loop();
  if (curses_up && !isendwin()) end_screen_for_output();
}

void do_edit(uint32_t id, char *&p) {
  // Zeroing the count is how "!" gets past the unsaved-changes test below, for autowrite as well:
  // nothing is written.
  if (bang) change_count = 0;
  p = skip_space_tab(p);
  plus_text = 0;
  if (*p == '+') p = skip_plus_command(p);
  char *plus = plus_text;
  char *name = file_argument(&p, 0x5);
  if (!name) {
    if (!file_name[0]) command_error("1904##No file|No current filename");
  }
  if (change_count) {
    if (opt_autowrite) {
      char none[] = "";
      write_whole_buffer(none, 0, 0);
    } else {
      // The refused name is kept as the alternate file before the error, so it can be used without
      // typing it again.
      if (name) {
        copy_limited(alternate_name, name, sizeof alternate_name);
        alternate_line = 0;
      }
      command_error("1903##No write@since last change (:%s! overrides)", id == 36 ? "visual" : "edit");
    }
  }
  // Copied first because the source may be file_name itself, which set_file_name is about to
  // replace.
  static char target[LINE_MAX_TEXT];
  copy_limited(target, name ? name : file_name, sizeof target);
  set_file_name(target);
  edit_file(target);
  // A bare "+" goes to the last line of the new file. Other text runs as a command after the file
  // is loaded, so its addresses refer to the new buffer.
  if (plus) {
    if (!*plus) current_line = line_count();
    else execute_command(plus);
  }
}

void do_cd(char *&p) {
  if (opt_restrict) command_error("1908##Restricted@environment");
  if (change_count && !bang) command_error("1903##No write@since last change (:%s! overrides)", "cd");
  p = skip_space_tab(p);
  // Blanks inside the name are kept and trailing ones dropped, so "cd my dir  " changes to "my
  // dir".
  char dir[LINE_MAX_TEXT];
  int n = 0;
  while (!is_command_end(*p) && n < LINE_MAX_TEXT - 1) dir[n++] = *p++;
  while (n && is_blank(dir[n - 1])) --n;
  dir[n] = 0;
  if (change_dir(dir) < 0) system_error(dir);
  edited_flag = 0;
}

void do_unmap(uint32_t id, char *&p) {
  p = skip_space_tab(p);
  if (is_command_end(*p)) command_error("1890##missing lhs");
  char word[LINE_MAX_TEXT];
  int n = 0;
  while (!is_command_end(*p) && !is_blank(*p) && n < LINE_MAX_TEXT - 1) word[n++] = *p++;
  word[n] = 0;
  remove_map(id == 31 ? MAP_ABBREV : (bang ? MAP_INPUT : MAP_COMMAND), word);
  p = check_end(p);
}

// Returns the place where the command stopped reading, normally its terminator, which
// execute_command uses to find the next command. Cases that end in command_error or quit_editor
// have no return of their own and depend on control not coming back.
char *run_command(const struct command_row *row, char *p) {
  uint32_t id = row->id;
  switch (id) {
    case 0: return map_command(p, MAP_ABBREV);
    case 1: case 9: do_append((int)id, p); return p;
    case 2: args_command(); return p;
    case 3: do_change(p); return p;
    case 4: return copy_move(0, p, row->name);
    case 14: return copy_move(1, p, row->name);
    case 5: case 41: case 54: case 55: do_delete_yank(id, p); return p;
    case 6: do_edit(id, p); return p;
    case 7: {
      char *name = file_argument(&p, 0x3);
      (void)name;
      show_file_status();
      return check_end(p);
    }
    case 8: return global_command(p, 0);
    case 34: return global_command(p, 1);
    case 10: {
      // Flags are checked before the lines are joined; common_tail reads them again afterwards.
      check_flags(p);
      join_command(bang);
      return common_tail(p);
    }
    case 11: do_mark(p); return p;
    case 12: return print_lines(1, p);
    case 16: return print_lines(2, p);
    case 19: return print_lines(0, p);
    case 13: return map_command(p, bang ? MAP_INPUT : MAP_COMMAND);
    case 15: case 24: return next_command(p, (int)id);
    case 17: do_visual(id, p); return p;
    case 36:
      // Already on screen, this command opens a file through do_edit, which ignores addresses, so
      // one given here is refused. From line mode it enters the screen instead.
      if (screen_mode != SM_LINE) {
        if (addr_count) command_error("1913##No address allowed@on this command");
        do_edit(id, p);
        return p;
      }
      do_visual(id, p);
      return p;
    case 18: case 23: command_error("1910##Unimplemented QUIL command");
    case 20: {
      p = skip_space_tab(p);
      int name = 0;
      // Digits are accepted as buffer names here, unlike in buffer_letter, because put takes no
      // count that they could be confused with.
      if (isalnum((unsigned char)*p)) name = *p++;
      uint32_t line = addr_count ? addr1 : current_line;
      current_line = put_buffer(line, name);
      return common_tail(p);
    }
    case 21: quit_editor(bang);
    case 22: read_file_command(p); return p + strlen(p);
    case 28:
      // No delimiter follows, so this is the same request as "&". execute_command splits "sg",
      // "sr" and "sc" after the s, which is how their letters arrive here.
      if (is_command_end(*p) || isalpha((unsigned char)*p)) return substitute_command(p, 1);
      return substitute_command(p, 0);
    case 46: return substitute_command(p, 1);
    case 47: return substitute_command(p, 2);
    case 25: return set_command(p);
    case 26: shell_command(); return p;
    case 27: {
      char *name = file_argument(&p, 0x5);
      if (!name) command_error("1897##Missing filename");
      static char path[LINE_MAX_TEXT];
      copy_limited(path, name, sizeof path);
      command_loop(path, 0);
      return check_end(p);
    }
    case 29:
      if (change_count && !bang && opt_autowrite) {
        char none[] = "";
        write_whole_buffer(none, 0, 0);
      }
      if (screen_mode != SM_LINE) stop_command('\x1a', -1);
      else minimize_main_window(0);
      return p;
    case 30: {
      p = skip_space_tab(p);
      char name[LINE_MAX_TEXT];
      int n = 0;
      while (!is_command_end(*p) && n < LINE_MAX_TEXT - 1) name[n++] = *p++;
      while (n && is_blank(name[n - 1])) --n;
      name[n] = 0;
      tag_command(name, bang);
      return p;
    }
    case 31: case 33: do_unmap(id, p); return p;
    case 32:
      undo_command();
      return common_tail(p);
    case 35:
      show_message("ZEB QUAV/QUIL Posix.2.  ZEB Quire release %s", "5.1");
      return p;
    case 37: case 38: case 39: do_write(id, p); return p;
    case 40: {
      // Unlike wq, this writes only when there are unsaved changes.
      if (change_count) {
        write_command(p, 0, bang);
        p += strlen(p);
      }
      quit_editor(0);
    }
    case 42: return check_end(z_command(p, 1));
    case 43: case 44: do_shift(id, p); return p;
    case 45:
      // Autowrite applies only to the form without addresses.
      if (addr_count == 0 && change_count && opt_autowrite) {
        char none[] = "";
        write_whole_buffer(none, 0, 0);
      }
      bang_command(p);
      return p + strlen(p);
    case 48: {
      show_message("%u", addr_count ? addr1 : line_count());
      p = skip_space_tab(p);
      if (!is_command_end(*p)) return common_tail(p);
      return p;
    }
    case 49: case 50: do_newline(p); return p;
    case 51: do_scroll(p); return p;
    // The rest of the text is skipped, including any '|', so nothing after the quote runs.
    case 52: return p + strlen(p);
    case 56: do_execute(p); return p;
    case 53: do_cd(p); return p;
  }
  command_error("2749##What?|%s: Not an editor command", row->name);
}

}  // namespace

char *skip_blanks(char *p) {
  while (is_blank(*p)) ++p;
  return p;
}

int is_command_end(int c) { return c == 0 || c == '\n' || c == '|'; }

// In a global command's list a line ending in a backslash only continues
// the list: the backslash ends the command like the newline after it.
static char *list_continuation(char *p) {
  if (global_active && p[0] == '\\' && p[1] == '\n') return p + 1;
  return p;
}

// Returns a pointer to the terminator, not past it, because execute_command must see whether it is
// a '|'.
char *check_end(char *p) {
  p = list_continuation(skip_blanks(p));
  if (!is_command_end(*p)) command_error("1905##Extra chars|Extra characters at end of command");
  return p;
}

// Validates without consuming: it returns the original pointer so the command can do its work
// first and print by the flags later. Calling it early keeps a typing error from following a
// finished edit.
char *check_flags(char *text) {
  char *p = text;
  while (*p && (strchr("#+-lp", *p) || is_blank(*p))) ++p;
  p = list_continuation(p);
  if (!is_command_end(*p)) command_error("1905##Extra chars|Extra characters at end of command");
  return text;
}

// Shared ending for commands that change text or move the current line. It pulls the current line
// back inside the buffer, makes it the sole address, then prints it if flags ask for that or, in
// line mode and outside a global, if autoprint is on.
char *common_tail(char *p) {
  p = skip_blanks(p);
  uint32_t n = line_count();
  if (current_line > n) current_line = n;
  addr1 = addr2 = current_line;
  addr_count = 1;
  if (*p && strchr("#lp-+", *p)) {
    if (n) p = print_lines(0, p);
  } else if (screen_mode == SM_LINE && opt_autoprint && !global_active && n && current_line) {
    char empty[] = "";
    print_lines(8, empty);
  }
  return check_end(p);
}

// Exact names are tried first. The empty name needs this, since as a prefix of length zero it
// would match the first row, and so does "quil", which the second pass skips. Returns null if
// neither pass matches.
const struct command_row *find_command(const char *name) {
  for (const struct command_row *r = line_command_table; r->name; ++r)
    if (!strcmp(r->name, name)) return r;
  size_t n = strlen(name);
  for (const struct command_row *r = line_command_table; r->name; ++r) {
    // "quil" is chosen only by its full name, so that q, qu and qui quit.
    if (r->id == 6 && r->name[0] == 'q') continue;
    if (!strncmp(r->name, name, n)) return r;
  }
  return 0;
}

// Expects text at the '+'. A word followed by a blank is ended in place with a zero. One that ends
// the command is copied to a static buffer instead, since a zero written over the '|' would hide
// the next command.
char *skip_plus_command(char *text) {
  char *p = text + 1;
  plus_text = p;
  while (*p && !isspace((unsigned char)*p) && *p != '|') ++p;
  if (*p == 0 || *p == '\n' || *p == '|') {
    // The word ends the command: keep the end where it is.
    if (*p == '|') {
      static char word[LINE_MAX_TEXT];
      size_t n = (size_t)(p - plus_text);
      memcpy(word, plus_text, n);
      word[n] = 0;
      plus_text = word;
      return p;
    }
    char *end = p;
    static char word[LINE_MAX_TEXT];
    size_t n = (size_t)(end - plus_text);
    memcpy(word, plus_text, n);
    word[n] = 0;
    plus_text = word;
    return end;
  }
  *p++ = 0;
  return skip_blanks(p);
}

// Turns a count into a range starting at the single address or the current line: address 5 with
// count 3 gives 5,7. A count below minimum is raised to it, so joining 1 line means 2. Without
// digits the text comes back unchanged and the addresses stay as they were.
char *parse_count(char *text, uint32_t minimum) {
  char *p = skip_blanks(text);
  if (!isdigit((unsigned char)*p)) return text;
  uint64_t v = 0;
  while (isdigit((unsigned char)*p)) {
    v = v * 10 + (uint64_t)(*p++ - '0');
    // Capped at each digit, so a long run of digits cannot overflow v.
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
  }
  uint32_t count = (uint32_t)v < minimum ? minimum : (uint32_t)v;
  if (addr_count == 2) command_error("451##Wrong number of addresses for command");
  if (addr_count == 0) addr1 = current_line;
  // Added in 64 bits so a huge count cannot wrap to a small line number; default_range later
  // passes the result to check_line.
  uint64_t last = (uint64_t)addr1 + count - 1;
  addr2 = last > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)last;
  addr_count = 2;
  return p;
}

// Fills in missing addresses but leaves addr_count alone, so a handler can still tell how many
// were given.
void default_range(void) {
  if (addr_count == 0) addr1 = addr2 = current_line;
  else if (addr_count == 1) addr2 = addr1;
  check_line(addr1);
  check_line(addr2);
}

// Read by parse_address right after search_lines, to give a visual search the column of its match.
int last_match_column;

// A nonzero delimiter means text already points at the pattern of a visual search; zero means the
// address is read from text. If no address is found, *out is left untouched, and callers learn
// this by comparing the returned pointer with the one passed in.
char *parse_address(int delimiter, char *text, uint32_t *out, int *out_column, int column) {
  char *p = delimiter ? text : skip_blanks(text);
  int64_t v = current_line;
  bool given = false;
  uint32_t n = line_count();
  int c = delimiter ? delimiter : *p;
  if (!delimiter && (c == '/' || c == '?')) ++p;
  if (c == '\\' && !delimiter) {
    if (p[1] != '/' && p[1] != '?')
      command_error("2750##Badly formed re|Regular expression \\ must be followed by / or ?");
    c = p[1];
    p += 2;
    if (!last_pattern_re()) command_error("2002##No previous re|No previous regular expression");
    v = search_lines(c == '?', current_line);
    given = true;
  } else if (c == '/' || c == '?') {
    p = compile_pattern(p, c, SLOT_SEARCH);
    int backward = c == '?';
    if (out_column && column >= 0 && n && current_line >= 1 && current_line <= n) {
      // A visual search looks at the cursor line first.
      const char *t = line_text(current_line);
      // A column beyond the end of the line cannot be searched from, so it counts as no match and
      // the search moves on to other lines.
      int m = backward ? match_before(t, column) : (column <= (int)strlen(t) ? match_at(t, column) : -1);
      if (m >= 0) {
        v = current_line;
        *out_column = m;
        given = true;
      }
    }
    if (!given) {
      v = search_lines(backward, current_line);
      if (out_column) *out_column = last_match_column;
      given = true;
    }
  } else if (c == '$') {
    v = n;
    given = true;
    ++p;
  } else if (c == '.') {
    v = current_line;
    given = true;
    ++p;
  } else if (isdigit((unsigned char)c)) {
    uint64_t x = 0;
    while (isdigit((unsigned char)*p)) {
      x = x * 10 + (uint64_t)(*p++ - '0');
      if (x > 0xFFFFFFFFu) x = 0xFFFFFFFFu;
    }
    v = (int64_t)x;
    given = true;
  } else if (c == '\'') {
    ++p;
    int m = tolower((unsigned char)*p);
    if (m < 'a' || m > 'z') command_error("Mark what?|%s requires following letter", "'");
    ++p;
    if (marks[m - 'a'].offset == 0xFFFFFFFFu) command_error("1915##Undefined mark@referenced");
    int32_t line = find_line(marks[m - 'a'].offset);
    if (line < 0) command_error("1915##Undefined mark@referenced");
    v = line;
    given = true;
  }
  // Offsets add up from the address, or from the current line if none came first, and a sign
  // without digits counts as 1: in 10 lines "$-2" is 8 and "$--" is also 8.
  while (*p == '+' || *p == '-' || *p == '^') {
    int sign = *p == '+' ? 1 : -1;
    ++p;
    int64_t k = 1;
    if (isdigit((unsigned char)*p)) {
      k = 0;
      while (isdigit((unsigned char)*p)) {
        k = k * 10 + (*p++ - '0');
        if (k > 0xFFFFFFFFLL) k = 0xFFFFFFFFLL;
      }
    }
    v += sign * k;
    given = true;
    // Tested after each offset, so a sum may not leave the buffer even briefly: in 10 lines
    // "$+1-1" fails. A plain number skips this test and is left to check_line.
    if (v > (int64_t)n) command_error("1906##Not that many lines@in buffer");
    if (v < 0) command_error("1909##Negative address@- first buffer line is 1");
  }
  if (given) {
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
    *out = (uint32_t)v;
  }
  return p;
}

char *parse_range(char *text) {
  addr_count = 0;
  char *p = skip_blanks(text);
  uint32_t v = 0;
  // Blanks are skipped before the call so that a moved pointer can only mean an address was read.
  char *q = p;
  p = parse_address(0, q, &v, 0, -1);
  bool given = p != q;
  if (given) {
    addr1 = v;
    addr_count = 1;
  }
  p = skip_blanks(p);
  if (*p == '%') {
    ++p;
    if (!given) addr1 = 1;
    addr2 = line_count();
    addr_count = 2;
  } else {
    while (*p == ',' || *p == ';') {
      if (*p == ',' && addr_count == 0) {
        addr1 = current_line;
        addr_count = 1;
      }
      // After ';' the next address is relative to the one before it: "5;+2" is 5,7, while "5,+2"
      // counts from the old current line.
      if (*p == ';' && addr_count) current_line = addr_count == 2 ? addr2 : addr1;
      ++p;
      uint32_t w = 0;
      char *r = skip_blanks(p);
      p = parse_address(0, r, &w, 0, -1);
      if (p != r) {
        // Only the last two addresses survive, so "1,2,3" means 2,3.
        if (addr_count == 2) addr1 = addr2;
        if (addr_count == 0) {
          addr1 = w;
          addr_count = 1;
        } else {
          addr2 = w;
          addr_count = 2;
        }
      }
      p = skip_blanks(p);
    }
  }
  if (addr_count == 2 && addr2 < addr1) command_error("1918##Addr1 > addr2|First address exceeds second");
  return p;
}

void execute_command(char *text) {
  for (;;) {
    interrupted = 0;
    char *p = text;
    while (is_blank(*p) || *p == ':') ++p;
    p = parse_range(p);
    p = skip_blanks(p);
    char name[20];
    if (!isalpha((unsigned char)*p)) {
      if (is_command_end(*p)) {
        name[0] = 0;
      } else {
        name[0] = *p++;
        name[1] = 0;
      }
    } else if (*p == 'k' || (*p == 's' && (p[1] == 'g' || p[1] == 'r' || p[1] == 'c'))) {
      name[0] = *p++;
      name[1] = 0;
    } else {
      int n = 0;
      while (isalpha((unsigned char)*p)) {
        // Extra letters are read but not stored. The 19 kept are longer than any name in the
        // table, so an overlong word still fails the lookup.
        if (n < 19) name[n++] = *p;
        ++p;
      }
      name[n] = 0;
    }
    const struct command_row *row = find_command(name);
    if (!row) command_error("2749##What?|%s: Not an editor command", name);
    bang = 0;
    // Tested before blanks are skipped, so "w!" sets bang, while "w !" leaves the '!' for the
    // command itself.
    if (*p == '!' && (row->flags & F_BANG) && row->id != 45) {
      bang = 1;
      ++p;
    }
    p = skip_blanks(p);
    // Must come before the address check, since a count makes addr_count 2. The rows with F_COUNT
    // also allow two addresses.
    if (row->flags & F_COUNT) p = parse_count(p, row->id == 10 ? 2 : 1);
    if ((addr_count == 1 && !(row->flags & F_ONE)) || (addr_count == 2 && !(row->flags & F_TWO))) {
      if (!(row->flags & (F_ONE | F_TWO))) command_error("1913##No address allowed@on this command");
      command_error("451##Wrong number of addresses for command");
    }
    if ((row->flags & F_NOVISUAL) && screen_mode != SM_LINE)
      command_error("1888##What?|%s: No such command from open/visual", row->name);
    if (global_active) {
      if (row->id == 8 || row->id == 34) command_error("1911##Global within global@not allowed");
      if (row->id == 32) command_error("1889##Can't undo within global.");
      // Inside a global an empty command means the current line; without this, do_newline would
      // step to the next one.
      if ((row->id == 49 || row->id == 50) && addr_count == 0) {
        addr1 = addr2 = current_line;
        addr_count = 1;
      }
    }
    // Only a check: these commands take no argument, so trailing text is refused before they run.
    if (row->flags & F_END) check_end(p);
    char *rest = run_command(row, p);
    if (!rest) return;
    if (*rest == '|') {
      text = rest + 1;
      continue;
    }
    // A newline continues only when text follows it, so a final newline does not run as an empty
    // command.
    if (*rest == '\n' && rest[1]) {
      text = rest + 1;
      continue;
    }
    return;
  }
}
