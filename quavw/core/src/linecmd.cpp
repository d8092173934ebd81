// Line-mode commands: print, z, text input, copy and move, delete, yank and
// put, join, shift and undo.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "core.h"

// Carries out commands on ranges of lines, mostly those in addr1 and addr2. Whole lines are
// handled as offsets: put_line stores a text and returns its offset, and the insert, set and
// delete calls change which offsets the buffer lists. join_lines and a put of partial lines work
// on the held line instead, loading it first and storing it at the end. print_lines and z_command
// return the point in the command text where they stopped, and z_command leaves its range in
// z_first and z_last even when it prints nothing.
int last_print_flags;
uint32_t z_first, z_last;

namespace {

// One typed line of text input: from the console window in its own line
// discipline (a read of nothing is the end-of-file key), else a command line.
// Returns the length, -1 at the end of input.
int read_input_line(char *buf) {
  if (!source.interactive || source.buffer) {
    if (!read_command(buf, LINE_MAX_TEXT)) return -1;
    return (int)strlen(buf);
  }
  FILE *in = source.in;
  // Characters already in the stream's buffer come before anything a direct read would return, so
  // they are used up first.
  if (in->cnt > 0) {
    if (!fgets(buf, LINE_MAX_TEXT, in)) return -1;
    return (int)strlen(buf);
  }
  fflush(stdout);
  // A read of 0 gives length 0, which text_input takes as the end-of-file key pressed on its own;
  // an entered line, even an empty one, still has its newline.
  int n = read(fileno(in), buf, LINE_MAX_TEXT - 1);
  if (n < 0) return -1;
  buf[n] = 0;
  return n;
}

uint32_t *offsets_buffer(uint32_t n) {
  uint32_t *v = (uint32_t *)malloc((size_t)(n ? n : 1) * 4);
  if (!v) {
    char detail[8] = "";
    command_error("1907##Insufficient memory@%s", detail);
  }
  return v;
}

}  // namespace

// A tab moves to the next multiple of the tab stop: with stops of 8, a blank and a tab give 1,
// then 8, and two more blanks give 10. A stop of 0 or less counts as 8, which also avoids a
// division by zero.
int indent_width(const char *text) {
  int w = 0;
  int ts = opt_tabstop > 0 ? opt_tabstop : 8;
  for (; is_blank(*text); ++text) w = *text == '\t' ? (w / ts + 1) * ts : w + 1;
  return w;
}

// Width 19 with stops of 8 gives two tabs and three blanks and returns 5. The cap keeps text and
// terminator within LINE_MAX_TEXT bytes, which out must have room for.
int make_indent(char *out, int width) {
  int ts = opt_tabstop > 0 ? opt_tabstop : 8;
  int n = 0;
  if (width > LINE_MAX_TEXT - 1) width = LINE_MAX_TEXT - 1;
  for (int i = 0; i < width / ts; ++i) out[n++] = '\t';
  for (int i = 0; i < width % ts; ++i) out[n++] = ' ';
  out[n] = 0;
  return n;
}

int print_line(const char *text, int list, int number, int end_line, uint32_t line_number,
               int column) {
  int ts = opt_tabstop > 0 ? opt_tabstop : 8;
  if (number) {
    printf("%6u  ", line_number);
    column += 8;
  }
  int base = number ? 8 : 0;
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
    if (*p == '\t' && !list) {
      // Stops are counted from where the text starts, not from the line number before it. With
      // numbers on, "ab" ends at column 10, so a tab fills 8 - 2 = 6 columns.
      int w = ts - (column - base) % ts;
      for (int i = 0; i < w; ++i) putchar(' ');
      column += w;
      continue;
    }
    const char *img = char_image(*p);
    fputs(img, stdout);
    column += (int)strlen(img);
  }
  if (list) {
    putchar('$');
    ++column;
  }
  if (end_line) putchar('\n');
  return column;
}

// In flags, 1 means list and 2 means number. A 4 adds the flags remembered in last_print_flags;
// with neither 4 nor 8, this call's flags are remembered instead.
char *print_lines(int flags, char *trailing) {
  int f = flags & 3;
  char *p = trailing;
  while (!is_command_end(*p)) {
    if (global_active && p[0] == '\\' && p[1] == '\n') {
      ++p;
      break;
    }
    int c = *p++;
    if (c == '#') f |= 2;
    else if (c == 'l') f |= 1;
    else if (c == 'p' || is_blank(c)) continue;
    else if (c == '+' || c == '-') {
      if (c == '+') {
        ++addr1;
        if (addr_count < 2) addr2 = addr1;
      } else {
        --addr1;
        if (addr_count < 2) addr2 = addr1;
      }
    } else
      command_error("1905##Extra chars|Extra characters at end of command");
  }
  default_range();
  begin_line_output();
  show_message(0);
  if (flags & 4) f |= last_print_flags;
  else if (!(flags & 8)) last_print_flags = f;
  if (opt_list) f |= 1;
  if (opt_number) f |= 2;
  static char text[LINE_MAX_TEXT];
  for (uint32_t n = addr1; n <= addr2; ++n) {
    get_line(n, text);
    print_line(text, f & 1, f & 2, 1, n, 0);
    if (interrupted) break;
  }
  current_line = addr2;
  return p;
}

char *z_command(char *text, int print) {
  char *p = skip_blanks(text);
  int type = 0;
  if (*p && strchr("+-.^=", *p)) type = *p++;
  int size = 0;
  while (isdigit((unsigned char)*p)) {
    // Digits stop counting once size is above 100000, which keeps it at 1000009 or less and away
    // from overflow.
    size = size > 100000 ? size : size * 10 + (*p - '0');
    ++p;
  }
  if (size <= 0) size = opt_window > 0 ? opt_window : 1;
  uint32_t n = line_count();
  if (!n) {
    if (print) command_error("1958##No lines@in the buffer");
    return p;
  }
  uint32_t base = addr_count ? addr1 : current_line;
  if (base == 0) base = 1;
  if (base > n) command_error("1906##Not that many lines@in buffer");
  int64_t first, last;
  switch (type) {
    case '-':
      last = base;
      first = (int64_t)base - size + 1;
      break;
    case '^':
      last = (int64_t)base - size;
      first = last - size + 1;
      break;
    case '.':
      first = (int64_t)base + 1 - opt_scroll;
      last = first + size - 1;
      break;
    case '=':
      first = (int64_t)base - size / 2;
      last = (int64_t)base + size / 2;
      break;
    default:
      first = addr_count ? base : (int64_t)base + 1;
      last = first + size - 1;
      break;
  }
  if (first < 1) first = 1;
  if (last > (int64_t)n) last = n;
  if (last < first) {
    if (print) command_error("1900##At EOF|At end-of-file");
    last = first;
  }
  z_first = (uint32_t)first;
  z_last = (uint32_t)last;
  if (!print) return p;
  begin_line_output();
  static char line[LINE_MAX_TEXT];
  int f = last_print_flags | (opt_list ? 1 : 0) | (opt_number ? 2 : 0);
  for (uint32_t i = (uint32_t)first; i <= (uint32_t)last; ++i) {
    if (type == '=' && i == base) {
      for (int k = 0; k < terminal_width; ++k) putchar('-');
      putchar('\n');
    }
    get_line(i, line);
    print_line(line, f & 1, f & 2, 1, i, 0);
    if (type == '=' && i == base) {
      for (int k = 0; k < terminal_width; ++k) putchar('-');
      putchar('\n');
    }
  }
  current_line = type == '=' ? base : (uint32_t)last;
  return p;
}

void text_input(int bang) {
  show_message(0);
  uint32_t n = line_count();
  if (addr1 > n) command_error("1906##Not that many lines@in buffer");
  int ai = opt_autoindent ^ (bang ? 1 : 0);
  if (!source.interactive || global_active) ai = 0;
  static char line[LINE_MAX_TEXT], text[LINE_MAX_TEXT * 2];
  int indent = 0;
  if (addr1 >= 1 && ai) {
    get_line(addr1, line);
    indent = indent_width(line);
  }
  current_line = addr1;
  int restore_indent = -1;
  for (;;) {
    char *got;
    int len;
    if (opt_number && source.interactive) printf("%6u  ", current_line + 1);
    if (global_active) {
      got = next_global_line();
      if (!got) break;
      copy_limited(line, got, sizeof line);
      len = (int)strlen(line);
    } else {
      int ind_len = 0;
      char ind[LINE_MAX_TEXT];
      for (;;) {
        ind_len = ai ? make_indent(ind, indent) : 0;
        if (ai) {
          fputs(ind, stdout);
          fflush(stdout);
        }
        len = read_input_line(line);
        if (len < 0 || (len == 0 && !ai)) break;
        if (!ai) break;
        // The end-of-file key at the start of a line moves the indent.
        if (len == 0) {
          indent -= opt_shiftwidth > 0 ? opt_shiftwidth : 8;
          if (indent < 0) indent = 0;
        } else if (len == 1 && line[0] == '0') {
          // In a console read, length 1 means no newline came, so the end-of-file key directly
          // followed the character. After '0' the indent is dropped for good; after '^' it is
          // dropped for one line and comes back from restore_indent.
          indent = 0;
        } else if (len == 1 && line[0] == '^') {
          restore_indent = indent;
          indent = 0;
        } else {
          break;
        }
        fputs("\b \r", stdout);
        if (opt_number) printf("%6u  ", current_line + 1);
      }
      if (len < 0 || (len == 0 && !ai)) break;
      if (ai) {
        memcpy(text, ind, (size_t)ind_len);
        copy_limited(text + ind_len, line, sizeof text - (size_t)ind_len);
        copy_limited(line, text, sizeof line);
        len = (int)strlen(line);
      }
    }
    if (len && line[len - 1] == '\n') line[--len] = 0;
    if (!strcmp(line, ".")) break;
    uint32_t off = put_line(line);
    // The line goes in after current_line, which then moves on to it, so the next one lands below.
    // Starting from addr1 0 fills from the top.
    insert_line_offset(current_line, off);
    ++current_line;
    ++change_count;
    if (ai) {
      indent = indent_width(line);
      if (restore_indent >= 0) {
        indent = restore_indent;
        restore_indent = -1;
      }
    }
  }
  buffer_empty = line_count() == 0;
}

char *copy_move(int move, char *text, const char *command_name) {
  default_range();
  ltsave(addr1);
  char *p = skip_blanks(text);
  uint32_t dest = 0;
  char *q = parse_address(0, p, &dest, 0, -1);
  if (q == p) command_error("1937##%s where?|%s requires a trailing address", command_name);
  p = skip_blanks(q);
  if (*p == ',' || *p == ';') command_error("1937##%s where?|%s requires a trailing address", command_name);
  uint32_t n = line_count();
  if (dest > n) command_error("1906##Not that many lines@in buffer");
  uint32_t first = addr1, last = addr2, k = last - first + 1;
  if ((!move && dest > first && dest < last) || (move && dest >= first && dest + 1 <= last))
    command_error("461##Destination cannot straddle source in 'm' and 't'");
  if (move && dest >= first && dest <= last) {
    // Moving a range after its own last line changes nothing.
    current_line = last;
    return common_tail(p);
  }
  uint32_t *offs = offsets_buffer(k);
  static char line[LINE_MAX_TEXT];
  for (uint32_t i = 0; i < k; ++i) {
    if (move) {
      // A move reuses the stored lines, while a copy stores each text anew. The offsets are
      // gathered before the insertion, which can shift the line numbers of the source.
      offs[i] = line_offset(first + i);
    } else {
      get_line(first + i, line);
      offs[i] = put_line(line);
    }
  }
  // The buffer of offsets must not outlive a failing insertion.
  insert_line_offsets(dest, offs, k);
  free(offs);
  if (move) {
    // Moving 5 and 6 after 2 inserts them as 3 and 4 and pushes the originals to 7 and 8, hence
    // first + k. Moving 2 and 3 after 5 leaves the originals in place, and deleting them brings
    // the new last line back to 5, which is dest.
    if (dest < first) {
      delete_lines(first + k, k);
      current_line = dest + k;
    } else {
      delete_lines(first, k);
      current_line = dest;
    }
  } else {
    current_line = dest + k;
  }
  ++change_count;
  return common_tail(p);
}

void yank_range(int buffer, int op) {
  default_range();
  uint32_t first = addr1, last = addr2;
  motion_kind = 2;
  int name = buffer == YB_UNNAMED ? '0' : buffer;
  struct yank_buffer *b = 0;
  if (name) b = buffer_of(name);
  if (op != 'y') ltsave(first);
  cut_range(op, first, 0, last, 0, b, name);
  uint32_t n = line_count();
  if (op != 'y') current_line = first <= n ? first : n;
}

uint32_t put_buffer(uint32_t line, int name) {
  struct yank_buffer *b;
  if (name == 0) {
    b = last_buffer ? last_buffer : &yank_buffers[YB_UNNAMED];
    name = last_buffer ? last_buffer_name : '0';
  } else {
    b = find_buffer(name);
    if (isupper((unsigned char)name)) name = tolower(name);
  }
  ltsave(line ? line : 1);
  if (!b->lines || !b->lines->count) {
    if (b == &yank_buffers[YB_UNNAMED]) command_error("1989##Nothing in unnamed temporary buffer");
    command_error("1929##Nothing in buffer '%c'.", name);
  }
  if (b->whole) {
    if (line == 0 && line_count() == 0) {
      put_text(b, name, 'p', 0, 0);
    } else {
      put_text(b, name, line == 0 ? 'P' : 'p', line == 0 ? 1 : line, 0);
    }
    return line + b->lines->count;
  }
  uint32_t target = line ? line : 1;
  if (line_count() == 0) ensure_one_line();
  // Partial lines are put into the held line, so it has to be loaded before put_text and stored
  // after it.
  load_line(target);
  put_text(b, name, 'P', target, 0);
  store_held_line();
  return target + b->lines->count - 1;
}

void join_command(int bang) {
  uint32_t first, last;
  if (addr_count == 2) {
    first = addr1;
    last = addr2;
  } else {
    first = addr_count ? addr1 : current_line;
    last = first + 1;
  }
  check_line(first);
  check_line(last);
  join_lines(first, last, bang);
  current_line = first;
}

void join_lines(uint32_t first, uint32_t last, int keep_blanks) {
  set_busy(1);
  ltsave(first);
  load_line(first);
  char *held = visual_state.held_text;
  static char next[LINE_MAX_TEXT];
  uint32_t joined = 1;
  int point = (int)strlen(held);
  for (uint32_t i = first + 1; i <= last; ++i) {
    // The next line to join is at first + 1 each time, since the one just joined was deleted; i
    // merely counts.
    get_line(first + 1, next);
    const char *add = next;
    size_t len = strlen(held);
    char blanks[3] = "";
    if (!keep_blanks) {
      while (is_blank(*add)) ++add;
      // No blank goes next to an empty part, before ')' or after a blank, and a full stop gets
      // two: "end." and "  Next" give "end.  Next".
      if (len && *add && *add != ')' && !is_blank(held[len - 1]))
        strcpy(blanks, held[len - 1] == '.' ? "  " : " ");
    }
    size_t total = len + strlen(blanks) + strlen(add);
    if (total >= LINE_MAX_TEXT) {
      report_warning("1992##Line overflow|Result line of join would be too long");
      break;
    }
    strcat(held, blanks);
    // The cursor will go to the start of the last text added: "ab" and "cd" give "ab cd" and 3.
    point = (int)(len + strlen(blanks));
    strcat(held, add);
    visual_state.changed = 1;
    ++joined;
    // Marks are cleared by the line's offset, which has to be looked up before the line is
    // deleted.
    clear_marks(line_offset(first + 1));
    delete_line(first + 1);
  }
  store_held_line();
  held_cursor = visual_state.held_text + point;
  undo_column = point;
  if (joined > (uint32_t)opt_report && !global_active) show_message("1993##%d lines joined", (int)joined);
  set_busy(0);
}

void undo_command(void) {
  uint32_t old = line_count();
  int line = undo_swap();
  current_line = (uint32_t)line;
  ++change_count;
  buffer_empty = line_count() == 0;
  report_line_change(old, "undo");
}

void shift_range(int direction, uint32_t first, uint32_t last, int amount) {
  ltsave(first);
  uint32_t n = line_count();
  if (last > n) last = n;
  static char line[LINE_MAX_TEXT], out[LINE_MAX_TEXT * 2];
  uint32_t changed = 0;
  int keep_list = opt_list, keep_number = opt_number;
  for (uint32_t i = first; i <= last; ++i) {
    get_line(i, line);
    const char *rest = line;
    while (is_blank(*rest)) ++rest;
    if (!*rest) continue;
    opt_list = opt_number = 0;
    int w = indent_width(line);
    opt_list = keep_list, opt_number = keep_number;
    // With stops of 8, shifting a width of 10 right by 8 gives 18, written as two tabs and two
    // blanks. Left by 8 gives 2, and a narrower indent stops at 0.
    int nw = direction == '<' ? w - amount : w + amount;
    if (nw < 0) nw = 0;
    int k = make_indent(out, nw);
    size_t rl = strlen(rest);
    if (k + rl >= LINE_MAX_TEXT) command_error("1945##Line too long");
    memcpy(out + k, rest, rl + 1);
    if (strcmp(out, line)) {
      uint32_t old = line_offset(i);
      uint32_t off = put_line(out);
      // The new text has a new offset, so marks on the old one are carried over. If this is the
      // held line it is loaded again, or a later store could bring back the unshifted text.
      move_marks(old, off);
      set_line_offset(i, off);
      if (visual_state.held_line == i) load_line(i);
    }
    ++changed;
  }
  if (changed) ++change_count;
  // Avoids an unsigned wrap when the cut to the line count has put last before first. Blank lines
  // count here though they were not shifted.
  uint32_t lines = last >= first ? last - first + 1 : 0;
  if (lines > (uint32_t)opt_report && !global_active)
    show_message("1984##%u lines %ced", lines, direction);
  if (screen_mode != SM_LINE && curses_up && changed) redraw_window();
}
