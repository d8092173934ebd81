// Visual operators: c d y < > ! and their short forms, the buffer prefix,
// and putting text back with p and P.
#include <ctype.h>
#include <string.h>
#include "core.h"

// Carries out the visual operators by turning a key, its counts and a buffer choice into a range
// of text, then changing, copying, shifting or filtering it. operator_key takes the key and any
// quote prefix, and either builds the range itself for the short forms or has operator_command
// read a motion. Both end in apply_operator, which wants motion_kind set beforehand. Failure is
// passed along through beep_count: a caller notes it before a step and gives up if it has grown.
extern int word_motion;
cursor_pair mark_command(key_code key, int count);
cursor_pair find_command_key(key_code key, int count);
cursor_pair window_line_command(key_code key, int count);

namespace {

// Holds the buffer's character, '1' to '9', not its index. A replayed put reads it to move on to
// the next numbered buffer.
int last_put_numbered;   // the numbered buffer of the last put, 0 none

struct range_end {
  uint32_t line;
  int col;
};

range_end end_of(cursor_pair c) { return {cursor_line_of(c), (int)cursor_column_of(c)}; }

// Motions are known by their handler address, so a key counts as a motion here only while
// visual_command_table maps it to one of these.
bool is_motion_handler(visual_handler h) {
  return h == motion_command || h == mark_command || h == find_command_key || h == search_command ||
         h == window_line_command || h == goto_line_command || h == current_position_command;
}

// The screen place of a display column of the cursor line.
void draw_dollar(int column) {
  if (!curses_up || isendwin()) return;
  uint32_t line = visual_state.cursor_line;
  // row_of_line covers only the lines from top_line to bottom_line; outside them the index would
  // be meaningless.
  if (!visual_state.row_of_line || line < visual_state.top_line || line > visual_state.bottom_line) return;
  int cols = COLS > 0 ? COLS : 80;
  // Line numbers take 8 columns, and long lines wrap. With 80 columns and numbers on, column 75
  // becomes 83, which is one row down at column 3.
  int col = column + (opt_number ? 8 : 0);
  int row = visual_state.row_of_line[line - visual_state.top_line] + col / cols;
  if (row > stdscr->maxy) return;
  wmove(stdscr, row, col % cols);
  waddch(stdscr, '$');
}

// The limit is accepted but not used; input starts with a count of 1.
cursor_pair start_input(int mode, int limit) {
  (void)limit;
  return input_command(mode, 1);
}

}  // namespace

// The two ends may come in either order. The result is the new cursor, with the wanted column in
// the upper 16 bits and the text offset in the lower 16 where both are given.
cursor_pair apply_operator(int op, uint32_t sline, int scol, uint32_t eline, int ecol,
                           struct yank_buffer *buffer, int name) {
  // A backward motion puts the end first: X at column 5 arrives as 5 to 4 and is turned into 4 to
  // 5.
  if (eline < sline || (eline == sline && ecol < scol)) {
    uint32_t tl = sline;
    sline = eline, eline = tl;
    int tc = scol;
    scol = ecol, ecol = tc;
  }
  if (op == 'y' || op == '!') {
    // A yank changes nothing to undo; a filter saves its own state below.
  } else {
    ltsave(sline);
  }
  if (op == '!') {
    char *cmd = prompt_line('!');
    // Giving up at the prompt returns before ltsave, so the saved undo state is not replaced by a
    // filter that did not run.
    if (!cmd) return visual_cursor();
    store_held_line();
    static char command[LINE_MAX_TEXT];
    copy_limited(command, cmd, sizeof command);
    ltsave(sline);
    char *expanded = expand_bang(command);
    static char run[LINE_MAX_TEXT + 2];
    copy_limited(run, expanded + 1, sizeof run);
    filter_lines(run, sline, eline);
    ensure_one_line();
    uint32_t n = line_count();
    uint32_t line = sline > n ? n : sline;
    if (line < 1) line = 1;
    redraw_window();
    return make_cursor(line, first_nonblank(line));
  }
  if (op == '<' || op == '>') {
    store_held_line();
    shift_range(op, sline, eline, opt_shiftwidth);
    redraw_window();
    return make_cursor(sline, first_nonblank(sline));
  }
  // c, d, y
  const char *t = line_text(sline);
  // Taken before the cut, while the first line still has its indent. It stays set during the input
  // of a change, and each return below puts it back to -1.
  remembered_indent = indent_width(t);
  change_column = -1;
  // An empty range within a line does nothing.
  int kind = motion_kind;
  // Kinds 1 to 4 go on even when both columns are equal. That lets D work on the last character
  // and dd work with both columns 0.
  if (kind != 2 && kind != 4 && sline == eline && (ecol == scol && kind != 1 && kind != 3)) {
    beep();
    remembered_indent = -1;
    return visual_cursor();
  }
  // An empty line has no characters to take, so only a whole-line operation (kind 2) may go on.
  if (kind != 2 && sline == eline && !line_text(sline)[0]) {
    beep();
    remembered_indent = -1;
    return visual_cursor();
  }
  int before = beep_count;
  uint32_t line = cut_range(op, sline, scol, eline, ecol, buffer, name);
  // The cut reports failure by beeping, not through its return value.
  if (beep_count != before) {
    remembered_indent = -1;
    return visual_cursor();
  }
  bool whole = cut_whole_lines != 0;
  // The ends are already in order, so a backward yank leaves the cursor at the earlier end.
  if (op == 'y') {
    remembered_indent = -1;
    return make_cursor(sline, (uint32_t)scol);
  }
  if (op == 'd') {
    remembered_indent = -1;
    ensure_one_line();
    uint32_t n = line_count();
    if (line > n) line = n;
    if (line < 1) line = 1;
    if (visual_state.held_line != line) load_line(line);
    if (whole) return make_cursor(line, first_nonblank(line));
    int len = (int)strlen(line_text(line));
    // A cut up to the line's end leaves scol one past the text: with scol 3 and 3 characters left,
    // the cursor steps back to 2. An empty line gives 0.
    int col = scol < len ? scol : (len ? len - 1 : 0);
    want_column(line_text(line), col);
    return make_cursor(line, ((uint32_t)wanted_column << 16) | (uint32_t)col);
  }
  // c: input over what the cut left
  cursor_pair c;
  // Input starts in one of three ways: 'Z' when whole lines went and real text remains, 'X' for a
  // change within one line, and 'Y' for the rest, including a buffer that was emptied.
  if (whole && line_count() && !buffer_empty) {
    visual_state.cursor_line = line <= line_count() ? line : line_count();
    c = start_input('Z', -1);
  } else if (cut_within_line) {
    visual_state.cursor_line = sline;
    if (visual_state.held_line != sline) load_line(sline);
    // Must follow load_line, which sets held_cursor back to the start of the text.
    held_cursor = visual_state.held_text + scol;
    draw_dollar(change_column);
    c = start_input('X', change_column);
  } else {
    ensure_one_line();
    uint32_t n = line_count();
    visual_state.cursor_line = line > n ? n : (line ? line : 1);
    if (visual_state.held_line != visual_state.cursor_line) load_line(visual_state.cursor_line);
    int len = (int)strlen(visual_state.held_text);
    // Unlike the delete above, the cursor may stand at len, just after the last character, so that
    // input can append there.
    held_cursor = visual_state.held_text + (scol < len ? scol : len);
    c = start_input('Y', -1);
  }
  remembered_indent = -1;
  return c;
}

// A selection takes the place of a motion, and then no further key is read. Otherwise the next key
// is either the operator again, for whole lines, or a motion.
cursor_pair operator_command(int op, int count, struct yank_buffer *buffer, int name) {
  cursor_pair here = visual_cursor();
  int32_t anchor[2];
  if (selection_anchor(anchor)) {
    clear_selection(0);
    return apply_operator(op, (uint32_t)anchor[0], anchor[1], cursor_line_of(here),
                          (int)cursor_column_of(here), buffer, name);
  }
  int n2;
  key_code key = read_count_and_key(&n2);
  if (key == 27) return here;
  // The two counts multiply, and a missing one counts as 1: 2d3w moves by 6 words.
  int total = count * (n2 < 0 ? 1 : n2);
  if (key == op || (op == '<' && key == '<') || (op == '>' && key == '>')) {
    uint32_t line = cursor_line_of(here);
    uint32_t last = line + (uint32_t)total - 1;
    if (last > line_count()) {
      beep();
      return here;
    }
    motion_kind = 2;
    return apply_operator(op, line, 0, last, 0, buffer, name);
  }
  visual_handler h;
  if (key == QK_BACKSPACE) {
    key = 'h';
    h = motion_command;
  } else if (key == QK_HOME) {
    key = 'H';
    h = window_line_command;
  } else if (key < 0 || key > 128) {
    beep();
    return here;
  } else {
    h = visual_command_table[key];
  }
  // Checked before the handler is called, since any other command would act on the text instead of
  // giving an end point.
  if (!is_motion_handler(h)) {
    beep();
    return here;
  }
  if (h == current_position_command) {
    beep();
    return here;
  }
  int before = beep_count;
  // G must be able to tell a missing count from 1, so it gets -1 when no digits follow the
  // operator: d3G passes 3, dG passes -1.
  int motion_count = (n2 < 0 && key == 'G') ? -1 : total;
  if (key == 'G' && n2 < 0 && count == 1) motion_count = -1;
  cursor_pair to = h(key, motion_count);
  if (beep_count != before) return here;
  range_end e = end_of(to);
  return apply_operator(op, cursor_line_of(here), (int)cursor_column_of(here), e.line, e.col, buffer, name);
}

cursor_pair operator_key(key_code key, int count) {
  if (!replaying) start_repeat(key, count);
  int n = count < 0 ? 1 : count;
  // The operators read and cut stored lines, so edits still in the held line have to be stored
  // first.
  store_held_line();
  struct yank_buffer *b = 0;
  int name = 0;
  bool named = false;
  // The prefix may be repeated, the last name winning, and counts after it multiply in: 2"a3dd
  // works on 6 lines.
  for (;;) {
    if (key != '"') break;
    int k = read_key();
    if (!((k >= '0' && k <= '9') || (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z'))) {
      beep();
      stop_repeat();
      return visual_cursor();
    }
    // Repeating a put from buffer 1 walks through the numbered buffers: after a put from '1' the
    // replay takes '2', then '3'.
    if (replaying && k >= '1' && k <= '8' && last_put_numbered) k = last_put_numbered + 1;
    name = k;
    b = buffer_of(k);
    named = true;
    int c2;
    key = read_count_and_key(&c2);
    if (c2 > 0) n *= c2;
  }
  // An upper-case name asks for appending. The flag is global, so it is cleared again before
  // returning.
  append_flag = named && name >= 'A' && name <= 'Z';
  if (!named) {
    if (key == 'p' || key == 'P') {
      b = last_buffer ? last_buffer : &yank_buffers[YB_UNNAMED];
      name = last_buffer ? last_buffer_name : '0';
    } else if (key == 'c' || key == 'd' || key == 'C' || key == 'D' || key == 'x' || key == 'X' ||
               key == 's' || key == 'S') {
      // With no buffer named, deletes and changes pass null and name 0 on to cut_range.
      b = 0;
    } else {
      b = &yank_buffers[YB_UNNAMED];
      name = '0';
    }
  }
  cursor_pair here = visual_cursor();
  uint32_t line = cursor_line_of(here);
  int col = (int)cursor_column_of(here);
  cursor_pair result = here;
  int before;
  switch (key) {
    case 'c': case 'd': case 'y': case '<': case '>': case '!':
      result = operator_command(key, n, b, name);
      break;
    case 'C': case 'D': {
      before = beep_count;
      cursor_pair to = motion_command('$', n);
      if (beep_count == before) {
        // Set after the motion so that this is the value apply_operator reads.
        motion_kind = 1;
        result = apply_operator(key == 'C' ? 'c' : 'd', line, col, cursor_line_of(to),
                                (int)cursor_column_of(to), b, name);
      }
      break;
    }
    case 'X': case 'x': case 's': {
      before = beep_count;
      cursor_pair to = motion_command(key == 'X' ? 'h' : 'l', n);
      if (beep_count == before)
        result = apply_operator(key == 's' ? 'c' : 'd', line, col, cursor_line_of(to),
                                (int)cursor_column_of(to), b, name);
      break;
    }
    case 'S': case 'Y': {
      uint32_t last = line + (uint32_t)n - 1;
      if (last > line_count()) last = line_count();
      motion_kind = 2;
      result = apply_operator(key == 'S' ? 'c' : 'y', line, 0, last, 0, b, name);
      break;
    }
    case 'p': case 'P': {
      if (!b) b = &yank_buffers[YB_UNNAMED];
      // p adds below the cursor line and P at it, so the undo state is saved from the place where
      // the text will go.
      ltsave(key == 'p' ? line + 1 : line);
      result = put_text(b, name ? name : buffer_name_of(b), key, line, (uint32_t)col);
      int bn = buffer_name_of(b);
      last_put_numbered = (bn >= '1' && bn <= '9') ? bn : 0;
      // The put may have changed the text under held_cursor, so it is set again from the column
      // that put_text returned.
      if (visual_state.held_line == cursor_line_of(result) && !b->whole) {
        held_cursor = visual_state.held_text + cursor_column_of(result);
      }
      break;
    }
    default:
      beep();
  }
  append_flag = 0;
  stop_repeat();
  return result;
}
