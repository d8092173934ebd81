// Visual text input (a A i I o O R and the input that c starts) and the
// small editing keys r ~ J u U and ZZ.
#include <ctype.h>
#include <string.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "core.h"

// Set to 1 when input_loop starts and back to 0 when ESC, a cancel or the end of input ends it.
int input_mode;

namespace {

// Line delete stops erasing here, and so does ^W when the cursor is past it. Each Return sets it
// again, just after the new line's indent.
int input_start;            // offset in the held line where this input began
// From 0 up, a typed character left of this column is painted alone instead of redrawing the line.
// The value 9999 also makes put_char overwrite. -1 redraws the whole line after each key.
int overwrite_limit = -1;   // display column; 9999 replace mode
// A zero entry means nothing is saved for that offset, so it must be cleared whenever input starts
// or moves to another line.
char replace_save[LINE_MAX_TEXT];  // what R overwrote, by offset from its start
int replace_from;           // the offset R started at on this line
int replace_saved;          // characters saved
int kept_indent = -1;       // the indent for the next line set by ^ ^D
bool changed_by_input;      // the held line got more than an indent

// Offsets outlive a reload or a shift of the text, while held_cursor has to be set again after
// either.
int cursor_offset() { return (int)(held_cursor - visual_state.held_text); }

int cols() { return COLS > 0 ? COLS : 80; }

// Draws the held line again where it stands (or the window when its height
// changed).
void show_line() {
  if (!curses_up || isendwin()) return;
  held_extent = redraw_line(held_extent);
}

// The screen place of the character at offset off of the held line.
bool screen_place(int off, int *row, int *col) {
  uint32_t line = visual_state.cursor_line;
  if (!visual_state.row_of_line || line < visual_state.top_line || line > visual_state.bottom_line)
    return false;
  const char *t = visual_state.held_text;
  // A long line wraps over several rows. With 80 columns and line numbers on, display column 75
  // becomes 83, which is one row further down at column 3.
  int c = display_column(t, t + off) + (opt_number ? 8 : 0);
  *row = visual_state.row_of_line[line - visual_state.top_line] + c / cols();
  *col = c % cols();
  return *row <= stdscr->maxy;
}

// Paints one character and leaves the rest of the row as it is. When the character has no place on
// the screen, the whole line is drawn instead.
void draw_in_place(int off) {
  int row, col;
  if (!curses_up || isendwin() || !screen_place(off, &row, &col)) {
    show_line();
    return;
  }
  wmove(stdscr, row, col);
  add_char_image((unsigned char)visual_state.held_text[off]);
}

// Measures with opt_list off, whatever the user has set, and then puts the setting back.
int indent_of(const char *t) {
  int keep_list = opt_list;
  opt_list = 0;
  int w = indent_width(t);
  opt_list = keep_list;
  return w;
}

// True for an empty string too, so a caller that needs real blanks must also test t[0].
bool blank_only(const char *t) {
  for (; *t; ++t)
    if (!is_blank(*t)) return false;
  return true;
}

void abandon_input() {
  clear_message_pane();
  command_error(0);
}

// Inserts (or in replace mode overwrites) one character at the cursor.
void put_char(int c) {
  clamp_held_cursor();
  char *t = visual_state.held_text;
  // At the end of the line there is nothing to overwrite, so replace mode falls through to the
  // insert below and the line grows.
  if (overwrite_limit == 9999 && *held_cursor) {
    int at = cursor_offset();
    if (at - replace_from >= 0 && at - replace_from < (int)sizeof replace_save) {
      if (at - replace_from >= replace_saved) replace_saved = at - replace_from + 1;
      // Only the first character seen at an offset is kept, so typing twice over the same place
      // still brings back the original.
      if (replace_save[at - replace_from] == 0) replace_save[at - replace_from] = *held_cursor;
    }
    *held_cursor++ = (char)c;
    held_changed();
    return;
  }
  if ((int)strlen(t) >= line_limit) {
    report_warning("1945##Line too long");
    // Stored before the input is given up, so the text typed so far stays in the buffer.
    store_held_line();
    abandon_input();
  }
  insert_char(c);
}

// Back one character: replace mode puts the old character back.
void erase_back() {
  if (held_cursor == visual_state.held_text) {
    beep();
    return;
  }
  --held_cursor;
  int at = cursor_offset();
  if (overwrite_limit == 9999) {
    int k = at - replace_from;
    if (k >= 0 && k < replace_saved && replace_save[k]) {
      *held_cursor = replace_save[k];
      replace_save[k] = 0;
      held_changed();
      return;
    }
    if (k >= 0 && k >= replace_saved) {
      delete_char();
      return;
    }
    return;
  }
  delete_char();
}

// The leading blanks of the held line replaced by an indent of width cols.
int replace_indent(int width) {
  char *t = visual_state.held_text;
  int lead = 0;
  while (is_blank(t[lead])) ++lead;
  char ind[LINE_MAX_TEXT];
  if (width < 0) width = 0;
  int k = make_indent(ind, width);
  int len = (int)strlen(t);
  if (len - lead + k >= LINE_MAX_TEXT) return 0;
  int off = cursor_offset();
  // The text moves before the indent is copied in, because a longer indent would overwrite its
  // start. The regions may overlap, hence memmove, and the extra 1 carries the closing zero.
  memmove(t + k, t + lead, (size_t)(len - lead + 1));
  memcpy(t, ind, (size_t)k);
  int delta = k - lead;
  off += delta;
  // The cursor keeps its place in the text. Going from 4 blanks to 2, offset 6 becomes 4, while
  // offset 1 would become -1 and is put at the end of the new indent, 2.
  if (off < k) off = k;
  held_cursor = t + off;
  held_changed();
  return delta;
}

}  // namespace

// Mode 2 moves to shiftwidth stops, other modes add delta as plain columns, and mode 1 also leaves
// blank lines alone. A result below zero becomes no indent in replace_indent.
int set_indent(int delta, int mode) {
  const char *t = visual_state.held_text;
  int cur = indent_of(t);
  if (mode == 1 && blank_only(t)) return 0;
  // Keeps the division and remainder below from dividing by zero.
  int sw = opt_shiftwidth > 0 ? opt_shiftwidth : 1;
  int want;
  if (mode == 2) {
    // On a stop, delta counts whole steps; between stops it only gives the direction. With
    // shiftwidth 8, an indent of 10 goes to 8 or 16, and an indent of 8 goes to 0 or 16.
    if (cur % sw == 0) want = cur + delta * sw;
    else want = delta < 0 ? cur / sw * sw : (cur / sw + 1) * sw;
  } else {
    want = cur + delta;
  }
  return replace_indent(want);
}

// Splits the held line at the cursor, stores the first part and makes the rest the new held line.
// The cursor ends after the indent. Any char pointer or offset a caller took into the old line no
// longer fits the text.
void open_line(void) {
  char *t = visual_state.held_text;
  int indent = 0;
  if (opt_autoindent) {
    // Measured before the line is emptied or cut. An indent kept by ^ ^D is used for one line
    // only.
    indent = kept_indent >= 0 ? kept_indent : indent_of(t);
    kept_indent = -1;
    // A line holding only its automatic indent is emptied, so no trailing blanks are left behind.
    if (blank_only(t)) {
      t[0] = 0;
      held_cursor = t;
      held_changed();
    }
  }
  static char rest[LINE_MAX_TEXT];
  // The rest must be copied out first, since loading the new line replaces the held text.
  copy_limited(rest, held_cursor, sizeof rest);
  *held_cursor = 0;
  held_changed();
  store_held_line();
  uint32_t line = visual_state.cursor_line;
  const char *r = rest;
  // The blanks at the split are dropped because the automatic indent takes their place.
  if (opt_autoindent)
    while (is_blank(*r)) ++r;
  uint32_t off = put_line(r);
  insert_line_offset(line, off);
  visual_state.cursor_line = line + 1;
  load_line(line + 1);
  held_cursor = visual_state.held_text;
  if (opt_autoindent && indent) {
    replace_indent(indent);
    held_cursor = visual_state.held_text;
    while (is_blank(*held_cursor)) ++held_cursor;
  }
  ++change_count;
  buffer_empty = 0;
  undo_column = -1;
  // The saved characters belong to offsets in the old line, so replace mode starts afresh on the
  // new one.
  replace_from = cursor_offset();
  replace_saved = 0;
  memset(replace_save, 0, sizeof replace_save);
  if (curses_up) redraw_window();
}

// A non-blank typed past the margin: the last word moves to a new line.
int wrap_line(int start) {
  char *t = visual_state.held_text;
  int at = cursor_offset();
  int b = at - 1;
  while (b >= start && !is_blank(t[b])) --b;
  if (b < start) {
    beep();
    return 0;
  }
  int keep = at - (b + 1);  // the cursor's place in the word that moves
  int e = b;
  while (e > 0 && is_blank(t[e - 1])) --e;
  // The blanks between the last word and the one that moves go.
  memmove(t + e, t + b + 1, strlen(t + b + 1) + 1);
  // For a moment the two words touch here. open_line cuts at exactly this point, so they never
  // stay joined.
  held_cursor = t + e;
  held_changed();
  open_line();
  held_cursor += keep;
  return 1;
}

namespace {

// Walks back from the bracket just typed, counting nested pairs, and rests the cursor on its
// partner. It beeps when the partner is not found from the top window line on.
void show_match() {
  char *t = visual_state.held_text;
  int at = cursor_offset() - 1;
  if (at < 0) return;
  char close = t[at], open = close == ')' ? '(' : '{';
  int depth = 0;
  uint32_t line = visual_state.cursor_line;
  int col = at;
  // The current line is read from the held text, which has the new bracket; earlier lines come
  // from the buffer.
  const char *text = t;
  for (;;) {
    if (--col < 0) {
      if (--line < 1 || line < visual_state.top_line) {
        beep();
        return;
      }
      text = line_text(line);
      // One past the last character, as the loop steps back before it looks.
      col = (int)strlen(text);
      continue;
    }
    if (text[col] == close) ++depth;
    else if (text[col] == open) {
      // In "(a(b))" the inner ) raises depth to 1, the inner ( brings it back to 0, and the ( at
      // offset 0 is the match.
      if (!depth) break;
      --depth;
    }
  }
  if (line < visual_state.top_line || !visual_state.row_of_line) return;
  int c = display_column(text, text + col) + (opt_number ? 8 : 0);
  int row = visual_state.row_of_line[line - visual_state.top_line] + c / cols();
  wmove(stdscr, row, c % cols());
  wrefresh(stdscr);
  // Up to a second, ended by the next key.
  for (int i = 0; i < 20 && !stdin_key_ready() && !input_stack; ++i) Sleep(50);
}

// The internal keys X, Y and Z fall to the default along with c.
const char *mode_name(int key) {
  switch (key) {
    case 'a': case 'A': return "Append Mode";
    case 'i': case 'I': return "Insert Mode";
    case 'o': case 'O': return "Open Mode";
    case 'R': return "Replace Mode";
    default: return "Change Mode";
  }
}

}  // namespace

// Reads keys and edits the held line until ESC, a cancel or -1. The line is left held, not stored,
// and the cursor stays after the last character typed, so the caller has to step it back.
void input_loop(int limit) {
  set_caret_size(opt_cursorins);
  input_mode = 1;
  overwrite_limit = limit;
  input_start = cursor_offset();
  changed_by_input = false;
  bool first = true;
  for (;;) {
    // Skips screen work while a repeat is still feeding keys from the input stack.
    if (!replaying || !input_stack) {
      if (curses_up && !isendwin()) {
        if (visual_state.pending && overwrite_limit < 0) show_line();
        place_cursor();
      }
    }
    key_code k = mapped_read_key(1);
    clamp_held_cursor();
    char *t = visual_state.held_text;
    // A word ends at a character that is no letter or digit, and at ESC and
    // Return, which end the input or the line.
    if (k >= 0 && k < 256 && k != 22 && (k >= ' ' || k == 27 || k == 13) && !isalnum(k) &&
        held_cursor > t && isalnum((unsigned char)held_cursor[-1]))
      k = expand_abbreviation(k, t, &held_cursor);
    bool was_first = first;
    first = false;
    if (k == 27 || k == QK_CANCEL || k == -1) {
      input_mode = 0;
      // Clears an automatic indent that nothing was typed after. Blanks the user typed set
      // changed_by_input and stay.
      if (opt_autoindent && !changed_by_input && blank_only(t) && t[0]) {
        t[0] = 0;
        held_cursor = t;
        held_changed();
      }
      set_caret_size(opt_cursor);
      break;
    }
    if (k == opt_linedelete || k == 8 || k == QK_BACKSPACE) {
      // After a backslash the erase key is taken as text and replaces the backslash. Backspace is
      // stored as 8, since its key code need not fit in a char.
      if (held_cursor > t && held_cursor[-1] == '\\') {
        held_cursor[-1] = (char)(k == opt_linedelete ? k : 8);
        held_changed();
      } else if (k == opt_linedelete) {
        while (cursor_offset() > input_start) erase_back();
      } else {
        erase_back();
      }
      show_line();
      continue;
    }
    if (opt_autoindent && (k == 4 || k == 20)) {
      // 0 ^D and ^ ^D both erase the typed mark and remove the indent. The ^ form first measures
      // the indent, which must happen before replace_indent, so that the next line gets it back.
      if (k == 4 && held_cursor > t && (held_cursor[-1] == '0' || held_cursor[-1] == '^')) {
        bool keep = held_cursor[-1] == '^';
        erase_back();
        if (keep) kept_indent = indent_of(t);
        replace_indent(0);
      } else {
        set_indent(k == 4 ? -1 : 1, 2);
      }
      show_line();
      continue;
    }
    if (k == 13 || k == 10) {
      open_line();
      changed_by_input = false;
      input_start = cursor_offset();
      // Replace mode carries on over the next line, but a column limit held only for the line that
      // was left.
      if (overwrite_limit != 9999) overwrite_limit = -1;
      continue;
    }
    // Takes the next key literally, with a ^ shown at the cursor while waiting. Zero is refused
    // because it would end the held string.
    if (k == 22 || k == 17) {
      int row, col;
      if (curses_up && !isendwin() && screen_place(cursor_offset(), &row, &col)) {
        wmove(stdscr, row, col);
        waddch(stdscr, '^');
        wmove(stdscr, row, col);
        wrefresh(stdscr);
      }
      key_code q = mapped_read_key(2);
      if (q == QK_BACKSPACE) q = 8;
      if (q <= 0 || q >= 256) {
        beep();
        show_line();
        continue;
      }
      put_char(q);
      changed_by_input = true;
      show_line();
      continue;
    }
    if (k == 23) {
      // Text from before this input is protected, unless the cursor has already gone back past its
      // start; then the line start is the stop.
      int stop = cursor_offset() < input_start ? 0 : input_start;
      while (cursor_offset() > stop && is_blank(held_cursor[-1])) erase_back();
      if (cursor_offset() > stop) {
        // Erases one run of the same kind, word characters or other marks. From "foo bar++ " the
        // blank and "++" go and "foo bar" stays.
        bool word = is_word_char((unsigned char)held_cursor[-1]);
        while (cursor_offset() > stop && !is_blank(held_cursor[-1]) &&
               (is_word_char((unsigned char)held_cursor[-1]) != 0) == word)
          erase_back();
      }
      show_line();
      continue;
    }
    if (k == QK_ALT_A) {
      // Inserting the previous text works only as the very first key of an input.
      if (!was_first || !insert_previous()) beep();
      continue;
    }
    if (k >= 256 || k < 0) {
      beep();
      continue;
    }
    // Control characters entered through the literal key were handled above, so they get past this
    // filter.
    if (opt_beautify && k < ' ' && k != '\t' && k != '\f') continue;
    put_char(k);
    changed_by_input = true;
    int off = cursor_offset() - 1;
    if (opt_wrapmargin > 0 && !is_blank(k)) {
      int col = display_column(t, held_cursor) + (opt_number ? 8 : 0);
      // With 80 columns and a margin of 10, a non-blank that takes the cursor past column 70
      // triggers the wrap.
      if (col > cols() - opt_wrapmargin) {
        wrap_line(input_start > 0 && input_start <= off ? 0 : 0);
        continue;
      }
    }
    int col = display_column(t, t + off);
    // Right of the limit, or at a tab, the line is drawn in full and the limit is dropped. Replace
    // mode keeps its 9999.
    if (overwrite_limit >= 0 && col < overwrite_limit && k != '\t') {
      draw_in_place(off);
    } else {
      show_line();
      if (overwrite_limit >= 0 && overwrite_limit != 9999) overwrite_limit = -1;
    }
    if (opt_showmatch && (k == ')' || k == '}')) show_match();
  }
}

// Places the cursor for the key, runs input_loop and then replays the typed text for a count. X, Y
// and Z are internal starts that skip the recording, the store and the count. The result packs the
// wanted column in the high 16 bits and the offset in the low 16.
cursor_pair input_command(key_code key, int count) {
  int n = count < 0 ? 1 : count;
  bool internal = key == 'X' || key == 'Y' || key == 'Z';
  // A replay must not start a new recording, or it would replace the text it is replaying.
  if (!replaying && !internal) start_repeat(key, count);
  if (!internal) {
    store_held_line();
    ltsave(key == 'o' ? visual_state.cursor_line + 1 : visual_state.cursor_line);
  }
  if (opt_showmode) {
    status_reset(cols() - 22);
    show_message("%s", mode_name(key));
  }
  if (visual_state.held_line != visual_state.cursor_line) load_line(visual_state.cursor_line);
  char *t = visual_state.held_text;
  int len = (int)strlen(t);
  int limit = -1;
  replace_from = cursor_offset();
  replace_saved = 0;
  memset(replace_save, 0, sizeof replace_save);
  switch (key) {
    case 'A': held_cursor = t + len; break;
    case 'I':
      held_cursor = t;
      while (is_blank(*held_cursor)) ++held_cursor;
      if (!*held_cursor && held_cursor > t) held_cursor = t + len;
      break;
    case 'a':
      if (len && *held_cursor) ++held_cursor;
      break;
    case 'i': case 'Y': break;
    case 'O': case 'Z': {
      uint32_t line = visual_state.cursor_line;
      // An empty buffer already has its one line to type in, so none is opened.
      if (buffer_empty && line_count() == 1) {
        held_cursor = t;
        break;
      }
      if (line > 1) {
        store_held_line();
        visual_state.cursor_line = line - 1;
        load_line(line - 1);
        held_cursor = visual_state.held_text + strlen(visual_state.held_text);
        int keep_ai = opt_autoindent;
        int indent = remembered_indent;
        open_line();
        if (key == 'Z' && keep_ai && indent > 0) {
          replace_indent(indent);
          held_cursor = visual_state.held_text + strlen(visual_state.held_text);
        }
      } else {
        // Above the first line: a new line 1.
        store_held_line();
        uint32_t off = put_line("");
        insert_line_offset(0, off);
        visual_state.cursor_line = 1;
        load_line(1);
        ++change_count;
        if (opt_autoindent) {
          const char *below = line_text(2);
          replace_indent(key == 'Z' && remembered_indent >= 0 ? remembered_indent : indent_of(below));
          held_cursor = visual_state.held_text + strlen(visual_state.held_text);
        }
        if (curses_up) redraw_window();
      }
      break;
    }
    case 'o':
      held_cursor = t + len;
      open_line();
      break;
    case 'R':
      limit = 9999;
      break;
    case 'X':
      limit = change_column;
      break;
  }
  // Set again because the cases above may have moved the cursor or changed the line.
  replace_from = cursor_offset();
  input_loop(limit);
  stop_repeat();
  t = visual_state.held_text;
  // Input ends after the last character, while commands work with the cursor on one.
  if (held_cursor > t) --held_cursor;
  buffer_empty = 0;
  want_column(t, cursor_offset());
  if (n > 1 && !internal) {
    in_group = 1;
    // The cursor now rests on the last typed character, so each copy is appended after it: 3i with
    // x gives x, then two appends, xxx. For O the copies open below the line just typed.
    key_code again = key == 'i' || key == 'I' || key == 'A' || key == 'a' ? 'a' : key == 'O' ? 'o' : key;
    for (int i = 1; i < n; ++i) {
      // Steps past the last replaced character so the next copy does not overwrite it.
      if (again == 'R' && *held_cursor) ++held_cursor;
      set_visual_cursor(make_cursor(visual_state.cursor_line,
                                    ((uint32_t)wanted_column << 16) | (uint32_t)cursor_offset()));
      push_input(INPUT_REPEAT, recorded_text(), 0);
      replaying = 1;
      input_command(again, 1);
      replaying = 0;
    }
    in_group = 0;
  }
  if (opt_showmode) status_reset(-1);
  if (curses_up && !isendwin()) show_line();
  return make_cursor(visual_state.cursor_line, ((uint32_t)wanted_column << 16) | (uint32_t)cursor_offset());
}

// The key is read before anything changes, so ESC or another refused key leaves the line as it
// was. A count that is too large is cut to the rest of the line: 5 at offset 3 of "abcde" replaces
// 2.
cursor_pair replace_char(key_code key, int count) {
  int n = count < 0 ? 1 : count;
  store_held_line();
  if (visual_state.held_line != visual_state.cursor_line) load_line(visual_state.cursor_line);
  char *t = visual_state.held_text;
  if (!t[0]) command_error("1991##Cannot replace blank line.");
  if (opt_showmode) show_message("Replace 1 Character");
  if (!replaying) start_repeat(key, count);
  ltsave(visual_state.cursor_line);
  key_code k = mapped_read_key(1);
  if (k == 22) {
    k = mapped_read_key(2);
    if (k >= 256 || k <= 0) {
      stop_repeat();
      return visual_cursor();
    }
  } else if (k == 0 || k == 8 || k == 27 || k == QK_BACKSPACE || k >= 256 || k < 0) {
    stop_repeat();
    return visual_cursor();
  }
  clamp_held_cursor();
  int at = cursor_offset();
  int len = (int)strlen(t);
  if (n > len - at) n = len - at;
  if (n <= 0) {
    stop_repeat();
    return beep_key(key, count);
  }
  if (k == 13 || k == 10) {
    // A count removes that many characters but makes one split: 3r and Return at offset 1 of
    // "abcdef" leaves "a" and "ef".
    memmove(held_cursor, held_cursor + n, (size_t)(len - at - n + 1));
    held_changed();
    open_line();
  } else {
    for (int i = 0; i < n; ++i) t[at + i] = (char)k;
    held_cursor = t + at + n - 1;
    held_changed();
  }
  stop_repeat();
  want_column(visual_state.held_text, cursor_offset());
  return make_cursor(visual_state.cursor_line, ((uint32_t)wanted_column << 16) | (uint32_t)cursor_offset());
}

cursor_pair toggle_case(key_code key, int count) {
  int n = count < 0 ? 1 : count;
  if (!replaying) start_repeat(key, count);
  store_held_line();
  ltsave(visual_state.cursor_line);
  clamp_held_cursor();
  char *t = visual_state.held_text;
  int at = cursor_offset();
  int len = (int)strlen(t);
  for (int i = 0; i < n && at < len; ++i, ++at) {
    // The ctype functions need a non-negative value, and a plain char may be negative.
    unsigned char c = (unsigned char)t[at];
    if (isupper(c)) t[at] = (char)tolower(c);
    else if (islower(c)) t[at] = (char)toupper(c);
  }
  held_changed();
  // The cursor goes just after the changed characters, or onto the last one when the end was
  // reached.
  if (at >= len) at = len ? len - 1 : 0;
  held_cursor = t + at;
  stop_repeat();
  want_column(t, at);
  return make_cursor(visual_state.cursor_line, ((uint32_t)wanted_column << 16) | (uint32_t)at);
}

cursor_pair join_key(key_code key, int count) {
  int n = count < 2 ? 2 : count;
  if (!replaying) start_repeat(key, count);
  store_held_line();
  uint32_t first = visual_state.cursor_line;
  uint32_t last = first + (uint32_t)n - 1;
  if (first >= line_count()) {
    stop_repeat();
    return beep_key(key, count);
  }
  if (last > line_count()) last = line_count();
  join_lines(first, last, 0);
  stop_repeat();
  int at = (int)(held_cursor - visual_state.held_text);
  if (curses_up) redraw_window();
  want_column(visual_state.held_text, at);
  return make_cursor(first, ((uint32_t)wanted_column << 16) | (uint32_t)at);
}

cursor_pair undo_key(void) {
  // Puts a pending edit in the buffer before the undo runs.
  store_held_line();
  undo_command();
  ensure_one_line();
  uint32_t line = current_line ? current_line : 1;
  cursor_pair c;
  if (undo_column >= 0) {
    load_line(line);
    int len = (int)strlen(visual_state.held_text);
    // The restored line may be shorter than the remembered column, so the column is held to its
    // last character.
    int col = undo_column < len ? undo_column : (len ? len - 1 : 0);
    want_column(visual_state.held_text, col);
    c = make_cursor(line, ((uint32_t)wanted_column << 16) | (uint32_t)col);
  } else {
    // Matches no line number, so the old held text is not taken for the current line after the
    // undo.
    visual_state.held_line = (uint32_t)-1;
    uint32_t col = first_nonblank(line);
    c = make_cursor(line, ((uint32_t)wanted_column << 16) | col);
  }
  if (curses_up) redraw_window();
  return c;
}

// Puts the line back by pointing it at the text offset it was loaded from. That offset is read
// before the store, which may give the line another one; if it did not, there is nothing to
// restore.
cursor_pair undo_line_key(void) {
  uint32_t line = visual_state.cursor_line;
  uint32_t arrival = visual_state.held_offset;
  store_held_line();
  if (line_offset(line) != arrival) {
    ltsave(line);
    set_line_offset(line, arrival);
    ++change_count;
    load_line(line);
    visual_state.held_offset = arrival;
  }
  if (curses_up) redraw_window();
  int col = 0;
  want_column(visual_state.held_text, col);
  return make_cursor(line, ((uint32_t)wanted_column << 16));
}

cursor_pair zz_key(key_code key, int count) {
  (void)key, (void)count;
  key_code k = mapped_read_key(0);
  if (k != 'Z') {
    beep();
    return visual_cursor();
  }
  // Edits still in the held line must reach the buffer before change_count is tested and the file
  // is written. With no changes the write is skipped.
  store_held_line();
  if (change_count) {
    char none[] = "";
    write_whole_buffer(none, 0, 0);
  }
  quit_editor(0);
}
