// Visual keys: the key table, motions, scrolling, searches, marks and the
// bridges to line mode.
#include <ctype.h>
#include <string.h>
#include "core.h"

// Turns keys typed in visual mode into cursor positions. init_visual_table fills the key table,
// and the handlers return a cursor_pair holding a line, a wanted display column and a byte offset.
// Motions step a place through text_of's one-line cache and set motion_kind for the caller. The
// line being edited lives in visual_state.held_text with held_cursor pointing into it, so
// store_held_line comes before work on the stored lines, and forget_text follows whatever may have
// changed them. Line-mode commands go through execute_command, with current_line carrying the
// position in and out.
visual_handler visual_command_table[129];
// Display column that j and k aim for; 9999, set by $, means the end of whichever line is reached.
int wanted_column;
int last_search_dir;
extern int word_motion;
bool is_paragraph_boundary_text(const char *t);
bool is_section_boundary_text(const char *t);

namespace {

char line_work[LINE_MAX_TEXT];

// A place in the buffer: a line and a byte offset in it (the line's end is
// a place too).
struct place {
  uint32_t line;
  int col;
};

// The text of the line a motion is on, copied once per line.
struct text_cache {
  uint32_t line;
  char text[LINE_MAX_TEXT];
  int len;
} tc;

// The result points into the one shared cache, so asking for another line overwrites the text
// behind an earlier pointer. tc.len belongs to the line asked for last.
const char *text_of(uint32_t line) {
  if (tc.line != line) {
    copy_limited(tc.text, line_text(line), sizeof tc.text);
    tc.len = (int)strlen(tc.text);
    tc.line = line;
  }
  return tc.text;
}

int len_of(uint32_t line) {
  text_of(line);
  return tc.len;
}

// Lines count from 1, so 0 matches no real line and the next text_of copies afresh. The cache is
// keyed by number alone and cannot notice changed text by itself.
void forget_text() { tc.line = 0; }

// The place after the last character reads as a newline, which class_of calls BLANK; this keeps a
// word from running on into the next line.
int char_at(const place &p) {
  const char *t = text_of(p.line);
  return p.col < tc.len ? (unsigned char)t[p.col] : '\n';
}

enum { BLANK, WORD, PUNCT };
int class_of(int c) {
  if (c == '\n' || isspace(c)) return BLANK;
  return is_word_char(c) ? WORD : PUNCT;
}

// The line end is a stop of its own: "ab" gives offsets 0, 1 and 2, then offset 0 of the next
// line. Returns false with p unchanged at the end of the buffer.
bool step_forward(place &p) {
  if (p.col < len_of(p.line)) {
    ++p.col;
    return true;
  }
  if (p.line >= line_count()) return false;
  ++p.line;
  p.col = 0;
  return true;
}

bool step_back(place &p) {
  if (p.col > 0) {
    --p.col;
    return true;
  }
  if (p.line <= 1) return false;
  --p.line;
  p.col = len_of(p.line);
  return true;
}

place cursor_place() {
  place p;
  p.line = visual_state.cursor_line;
  // On the held line the pointer gives the column; cursor_column serves for other lines.
  p.col = visual_state.held_line == p.line ? (int)(held_cursor - visual_state.held_text)
                                           : (int)(visual_state.cursor_column & 0xFFFF);
  return p;
}

// Puts wanted_column in the upper 16 bits of the column word and the byte offset in the lower 16:
// wanted column 12 with offset 5 gives 0x000C0005.
cursor_pair pair_of(uint32_t line, int col) {
  return make_cursor(line, ((uint32_t)(wanted_column & 0xFFFF) << 16) | (uint32_t)(col & 0xFFFF));
}

cursor_pair refuse() {
  beep();
  return visual_cursor();
}

// One word motion of w, W, b, B, e or E.
bool word_step(int key, place &p) {
  // Capital keys merge words and punctuation into one class. In "foo.bar  baz" from offset 0, w
  // stops on the full stop at 3, while W runs on to 9.
  bool big = isupper(key);
  auto cls = [&](const place &q) {
    int k = class_of(char_at(q));
    return big && k != BLANK ? WORD : k;
  };
  if (key == 'w' || key == 'W') {
    int k = cls(p);
    if (k != BLANK)
      while (cls(p) == k)
        if (!step_forward(p)) return true;
    while (cls(p) == BLANK)
      if (!step_forward(p)) return true;
    return true;
  }
  // e goes forward and b back alike: off the character, over blanks, then
  // to the far end of the run of one class.
  auto step = key == 'e' || key == 'E' ? step_forward : step_back;
  // Fails just when p already stands at the edge of the buffer. In "foo.bar  baz", e from 0 ends
  // at 2, and b from 9 passes the blanks and ends at 4.
  if (!step(p)) return false;
  while (cls(p) == BLANK)
    if (!step(p)) return true;
  int k = cls(p);
  for (;;) {
    place q = p;
    if (!step(q) || cls(q) != k) break;
    p = q;
  }
  return true;
}

bool is_sentence_end_before(const place &p) {
  // The characters before p: a full stop, "!" or "?", closing marks, then
  // the line end, two blanks or a blank at the line end.
  const char *t = text_of(p.line);
  int i = p.col;
  if (i == 0) {
    if (p.line <= 1) return false;
    const char *prev = text_of(p.line - 1);
    int j = (int)strlen(prev);
    while (j > 0 && strchr(")]\"'", prev[j - 1])) --j;
    bool end = j > 0 && strchr(".!?", prev[j - 1]);
    text_of(p.line);
    return end;
  }
  // Counting stops at two blanks. "Done.  Next" passes at offset 7, but "Done. Next" fails at
  // offset 6, because a single blank counts only at the line end.
  int blanks = 0;
  while (i > 0 && t[i - 1] == ' ' && blanks < 2) --i, ++blanks;
  if (blanks == 0) return false;
  if (blanks == 1 && p.col < tc.len) return false;
  while (i > 0 && strchr(")]\"'", t[i - 1])) --i;
  return i > 0 && strchr(".!?", t[i - 1]);
}

bool sentence_step(int key, place &p) {
  bool forward = key == ')';
  if (opt_lisp) {
    // The next (previous) "(" at the same depth.
    int depth = 0;
    place q = p;
    for (;;) {
      if (!(forward ? step_forward(q) : step_back(q))) return false;
      int c = char_at(q);
      if (forward) {
        if (c == '(' && depth == 0) break;
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
      } else {
        // Going back, a ")" starts a list to skip and its "(" ends it. In "(a (b) c" from the c,
        // the inner pair is passed over and the search stops at offset 0.
        if (c == '(' && depth == 0) break;
        if (c == ')') ++depth;
        if (c == '(' && depth > 0) --depth;
      }
    }
    p = q;
    return true;
  }
  place q = p;
  // Blank lines just above the cursor are passed here, so the loop below does not take them for
  // paragraph boundaries. In "Hi.  Yo.  Go" from offset 10 this backs up to 7, and the loop then
  // finds the start at 5.
  if (!forward) {
    if (!step_back(q)) return false;
    while (class_of(char_at(q)) == BLANK)
      if (!step_back(q)) break;
  }
  for (;;) {
    if (!(forward ? step_forward(q) : step_back(q))) {
      if (forward) return false;
      // Running out of text going back still succeeds, at the start of the buffer; going forward
      // it fails.
      q.line = 1, q.col = 0;
      break;
    }
    if (q.col == 0 && is_paragraph_boundary_text(text_of(q.line))) break;
    if (class_of(char_at(q)) != BLANK && is_sentence_end_before(q)) break;
  }
  p = q;
  return true;
}

bool paragraph_step(int key, place &p) {
  bool forward = key == '}' || key == ']';
  bool section = key == '[' || key == ']';
  uint32_t n = line_count();
  uint32_t line = p.line;
  auto boundary = [&](uint32_t l) {
    const char *t = text_of(l);
    return section ? is_section_boundary_text(t) : is_paragraph_boundary_text(t);
  };
  // A start on empty lines first moves to the nearest text line in the direction of travel. That
  // line is not tested itself, since the loop below steps before it tests.
  if (!section)
    while (!text_of(line)[0] && (forward ? line < n : line > 1)) forward ? ++line : --line;
  for (;;) {
    if (forward ? line >= n : line <= 1) {
      p.line = line;
      p.col = forward ? len_of(line) : 0;
      if (forward && p.col) --p.col;
      return true;
    }
    forward ? ++line : --line;
    if (boundary(line)) break;
  }
  p.line = line;
  p.col = 0;
  return true;
}

bool match_step(place &p) {
  static const char opens[] = "[{(<>)}]", partners[] = "]})><({[";
  const char *t = text_of(p.line);
  int col = p.col;
  while (col < tc.len && !strchr(opens, t[col])) ++col;
  if (col >= tc.len) return false;
  // The two strings line up by index, and the first four are opening marks, so i < 4 searches
  // forward. In "f(a(b))" from offset 0 the first bracket is at 1; the inner pair takes depth to 1
  // and back to 0, and the ")" at 6 matches.
  int i = (int)(strchr(opens, t[col]) - opens);
  char here = opens[i], want = partners[i];
  bool forward = i < 4;
  place q = {p.line, col};
  int depth = 0;
  for (;;) {
    if (!(forward ? step_forward(q) : step_back(q))) return false;
    int c = char_at(q);
    if (c == here) ++depth;
    else if (c == want) {
      if (depth == 0) break;
      --depth;
    }
  }
  p = q;
  return true;
}

// The byte offset of the character that covers display column want.
int offset_at_column(uint32_t line, int want) {
  const char *t = text_of(line);
  if (want >= 9999) return tc.len ? tc.len - 1 : 0;
  return column_offset(want, t);
}

void want_here(uint32_t line, int col) {
  const char *t = text_of(line);
  int c = display_column(t, t + col);
  // Aims at the last cell of a wide character: one 8 cells wide that starts at column 0 gives 7.
  if (col < tc.len) c += char_width((unsigned char)t[col], c) - 1;
  wanted_column = c;
}

cursor_pair first_nonblank_pair(uint32_t line) {
  forget_text();
  uint32_t col = first_nonblank(line);
  return pair_of(line, (int)col);
}

void remember_here() {
  store_held_line();
  remember_cursor();
}

// The last find in line: its character, key and direction.
int find_char = -1, find_key;

}  // namespace

// The held line is answered from its editing copy, which may be newer than the stored one. Other
// lines share line_work, so a result lasts until the next such call, and a number outside the
// buffer gives an empty string. A held_line of -1 means that none is held and must not match.
const char *line_text(uint32_t line) {
  if (line == visual_state.held_line && line != (uint32_t)-1) return visual_state.held_text;
  if (line == 0 || line > line_count()) {
    line_work[0] = 0;
    return line_work;
  }
  get_line(line, line_work);
  return line_work;
}

// Finds the character whose cells include the column, counted from 0: if the first one is 8 cells
// wide, columns 0 to 7 give offset 0. A column past the end gives the last character, and empty
// text gives 0.
int column_offset(int column, const char *text) {
  int col = 0, i = 0;
  int len = (int)strlen(text);
  if (!len) return 0;
  for (; i < len; ++i) {
    int w = char_width((unsigned char)text[i], col);
    if (col + w > column) return i;
    col += w;
  }
  return len - 1;
}

void want_column(const char *text, int offset) { wanted_column = display_column(text, text + offset); }

cursor_pair visual_cursor(void) {
  uint32_t col = visual_state.held_line == visual_state.cursor_line
                     ? (uint32_t)(held_cursor - visual_state.held_text)
                     : (visual_state.cursor_column & 0xFFFF);
  return make_cursor(visual_state.cursor_line, ((uint32_t)(wanted_column & 0xFFFF) << 16) | col);
}

// Unpacks a pair into visual_state without loading the line. If that line is already held,
// held_cursor moves too, clamped to the text's length so that the pointer stays inside it.
void set_visual_cursor(cursor_pair c) {
  visual_state.cursor_line = cursor_line_of(c);
  visual_state.cursor_column = (uint32_t)(c >> 32);
  wanted_column = (int)(visual_state.cursor_column >> 16);
  if (visual_state.held_line == visual_state.cursor_line) {
    int len = (int)strlen(visual_state.held_text);
    int col = (int)(visual_state.cursor_column & 0xFFFF);
    if (col > len) col = len;
    held_cursor = visual_state.held_text + col;
  }
}

cursor_pair motion_command(key_code key, int count) {
  // A negative count stands for none and acts as 1.
  int n = count < 0 ? 1 : count;
  forget_text();
  place p = cursor_place();
  uint32_t total = line_count();
  motion_kind = 0;
  word_motion = 0;
  bool vertical = false, first_blank = false;
  switch (key) {
    case 'l':
    case ' ':
      p.col += n;
      break;
    case 'h':
    case 8:
    case QK_BACKSPACE:
      if (p.col == 0) return refuse();
      p.col = p.col > n ? p.col - n : 0;
      break;
    case '0':
      p.col = 0;
      break;
    case '^':
      return first_nonblank_pair(p.line);
    case '|':
      p.col = offset_at_column(p.line, n - 1);
      break;
    case 'j':
    case 10:
    case 14:
    case 'k':
    case 16: {
      bool down = key == 'j' || key == 10 || key == 14;
      if (down ? p.line + (uint32_t)n > total : p.line <= (uint32_t)n) return refuse();
      p.line = down ? p.line + (uint32_t)n : p.line - (uint32_t)n;
      p.col = offset_at_column(p.line, wanted_column);
      motion_kind = 2;
      vertical = true;
      break;
    }
    case 13:
    case '+':
    case '-': {
      bool down = key != '-';
      if (down ? p.line + (uint32_t)n > total : p.line <= (uint32_t)n) return refuse();
      p.line = down ? p.line + (uint32_t)n : p.line - (uint32_t)n;
      motion_kind = 2;
      first_blank = true;
      break;
    }
    case '$': {
      uint32_t l = p.line + (uint32_t)n - 1;
      if (l > total) return refuse();
      p.line = l;
      p.col = len_of(l) ? len_of(l) - 1 : 0;
      motion_kind = 1;
      wanted_column = 9999;
      return pair_of(p.line, p.col);
    }
    case 'w': case 'W': case 'b': case 'B': case 'e': case 'E': {
      place start = p;
      for (int i = 0; i < n; ++i)
        if (!word_step(key, p)) {
          if (i == 0) return refuse();
          break;
        }
      word_motion = 1;
      if (key == 'w' || key == 'W') {
        // word_step leaves w or W on a blank only when the buffer ran out, so this tells that case
        // apart.
        bool on_blank = class_of(char_at(p)) == BLANK;
        place s = start;
        bool started_blank = class_of(char_at(s)) == BLANK;
        motion_kind = on_blank ? 1 : (n == 1 && started_blank ? 0 : 3);
      } else if (key == 'e' || key == 'E') {
        motion_kind = 1;
      }
      break;
    }
    case '(': case ')': case '{': case '}': case '%': {
      // Recorded before the search, so the starting place is remembered even if the motion is then
      // refused.
      remember_here();
      forget_text();
      for (int i = 0; i < n; ++i) {
        bool ok = key == '%' ? match_step(p) : (key == '(' || key == ')') ? sentence_step(key, p) : paragraph_step(key, p);
        if (!ok) {
          if (i == 0) return refuse();
          break;
        }
      }
      motion_kind = key == '%' ? 1 : (key == '{' || key == '}') ? 4 : 0;
      break;
    }
    case '[':
    case ']': {
      // These keys must be typed twice, as [[ or ]]; a different second key is refused.
      int next = mapped_read_key(0);
      if (next != key) return refuse();
      remember_here();
      forget_text();
      for (int i = 0; i < n; ++i) paragraph_step(key, p);
      motion_kind = 4;
      break;
    }
    default:
      return refuse();
  }
  if (p.line == 0 || p.line > total) return refuse();
  int len = len_of(p.line);
  if (first_blank) return first_nonblank_pair(p.line);
  // A count on l can push p past the end. On "abc", l at offset 2 gives 3, which is pulled back to
  // 2, and motion_kind goes from 0 to 1, the value that $ and e set.
  if (p.col >= len) {
    p.col = len ? len - 1 : 0;
    if (motion_kind == 0) motion_kind = 1;
  }
  // j and k leave wanted_column alone, so passing through a short line does not lose it.
  if (!vertical) want_here(p.line, p.col);
  return pair_of(p.line, p.col);
}

cursor_pair window_line_command(key_code key, int count) {
  int n = count < 0 ? 1 : count;
  uint32_t top = visual_state.top_line, bottom = visual_state.bottom_line;
  uint32_t line;
  // With top 10 and bottom 30, 3H gives 12, 3L gives 28 and M gives 20. The numbers are unsigned,
  // so L compares before it subtracts.
  if (key == 'H' || key == QK_HOME) line = top + (uint32_t)n - 1;
  else if (key == 'L') line = bottom >= (uint32_t)n - 1 ? bottom - (uint32_t)n + 1 : 1;
  else line = top + (bottom - top) / 2;
  if (line < top || line > bottom || line > line_count()) return refuse();
  motion_kind = 2;
  return first_nonblank_pair(line);
}

cursor_pair goto_line_command(key_code key, int line) {
  (void)key;
  uint32_t n = line_count();
  // A negative number, or one above MAX_LINES, means the last line; 0 and other numbers past the
  // end are refused.
  uint32_t target = (line < 0 || (uint32_t)line > MAX_LINES) ? n : (uint32_t)line;
  if (target == 0 || target > n) return refuse();
  remember_here();
  motion_kind = 2;
  return first_nonblank_pair(target);
}

// Lines that fill the window rows up to and including bottom, from below.
static uint32_t top_for_bottom(uint32_t bottom) {
  int rows = opt_window > 0 ? opt_window : 1;
  uint32_t top = bottom;
  // The bottom line is taken even if it alone is taller than the window. With 10 rows, a bottom
  // line of 3 rows and lines of 4 rows above it, one more fits (7) but not two (11).
  int used = line_extent(line_text(bottom));
  while (top > 1) {
    int e = line_extent(line_text(top - 1));
    if (used + e > rows) break;
    used += e;
    --top;
  }
  return top;
}

cursor_pair scroll_command(key_code key, int count) {
  int n = count < 0 ? 1 : count;
  uint32_t total = line_count();
  uint32_t cursor = visual_state.cursor_line;
  store_held_line();
  switch (key) {
    case 6: {  // ^F
      for (int i = 0; i < n; ++i) {
        if (visual_state.bottom_line >= total) {
          if (i == 0) return refuse();
          break;
        }
        // Keeps the last two lines in view: a window from 1 to 20 moves its top to 19. The next
        // test makes a window of one or two lines still advance.
        uint32_t top = visual_state.bottom_line - 1;
        if (top <= visual_state.top_line) top = visual_state.top_line + 1;
        redraw_window_at(top > total ? total : top);
      }
      return first_nonblank_pair(visual_state.top_line);
    }
    case 2: {  // ^B
      for (int i = 0; i < n; ++i) {
        uint32_t bottom = visual_state.top_line + 1;
        if (visual_state.top_line <= 1) {
          if (i == 0) return refuse();
          break;
        }
        if (bottom > total) bottom = total;
        redraw_window_at(top_for_bottom(bottom));
      }
      if (cursor < visual_state.top_line || cursor > visual_state.bottom_line) cursor = visual_state.bottom_line;
      return first_nonblank_pair(cursor);
    }
    case 4:    // ^D
    case 21: { // ^U
      // A count is kept as the amount for later ^D and ^U, which share it.
      if (count > 0) visual_state.scroll = count;
      uint32_t amount = (uint32_t)(visual_state.scroll > 0 ? visual_state.scroll : 1);
      if (key == 4) {
        if (cursor >= total) return refuse();
        uint32_t top = visual_state.top_line + amount;
        // Near the end the top goes no further than what puts the last line at the bottom, and
        // does not move back. With 100 one-row lines, 20 rows, a window from 71 to 90 and an
        // amount of 15, the new top is 81, not 86.
        if (visual_state.bottom_line + amount > total) top = top_for_bottom(total) > visual_state.top_line ? top_for_bottom(total) : visual_state.top_line;
        cursor = cursor + amount > total ? total : cursor + amount;
        redraw_window_at(top);
      } else {
        if (cursor <= 1) return refuse();
        uint32_t top = visual_state.top_line > amount ? visual_state.top_line - amount : 1;
        cursor = cursor > amount ? cursor - amount : 1;
        redraw_window_at(top);
      }
      if (cursor < visual_state.top_line) cursor = visual_state.top_line;
      if (cursor > visual_state.bottom_line) cursor = visual_state.bottom_line;
      return first_nonblank_pair(cursor);
    }
    case 5: {  // ^E
      if (visual_state.bottom_line >= total) return refuse();
      uint32_t top = visual_state.top_line + (uint32_t)n;
      if (top > total) top = total;
      redraw_window_at(top);
      if (cursor < visual_state.top_line) cursor = visual_state.top_line;
      break;
    }
    case 25: {  // ^Y
      if (visual_state.top_line <= 1) return refuse();
      uint32_t top = visual_state.top_line > (uint32_t)n ? visual_state.top_line - (uint32_t)n : 1;
      redraw_window_at(top);
      if (cursor > visual_state.bottom_line) cursor = visual_state.bottom_line;
      break;
    }
    case 'z': {
      // The count before z is a line number, while the number read after it is a new window size.
      // The last key says where in the window the line goes.
      if (count > 0) cursor = (uint32_t)count > total ? total : (uint32_t)count;
      int size;
      key_code k = read_count_and_key(&size);
      if (size > 0) {
        opt_window = size;
        apply_window_option();
      }
      int rows = opt_window > 0 ? opt_window : 1;
      uint32_t top;
      if (k == 13 || k == 10) top = cursor;
      else if (k == '-') top = cursor > (uint32_t)rows ? cursor - (uint32_t)rows : 1;
      else if (k == '.') top = cursor > (uint32_t)rows / 2 ? cursor - (uint32_t)rows / 2 : 1;
      else return refuse();
      // Measures the rows that lines really take, where the subtraction above assumes one row per
      // line.
      if (k == '-') top = top_for_bottom(cursor);
      redraw_window_at(top);
      return first_nonblank_pair(cursor);
    }
  }
  // ^E and ^Y end here and keep the byte offset, while the other scrolls go to the first
  // non-blank.
  if (cursor > total) cursor = total;
  return pair_of(cursor, (int)(visual_state.cursor_column & 0xFFFF));
}

cursor_pair find_command_key(key_code key, int count) {
  int n = count < 0 ? 1 : count;
  int c, k = key;
  if (key == ';' || key == ',') {
    if (find_char < 0) return refuse();
    c = find_char;
    k = find_key;
    // Only the local k is reversed. find_key keeps the original, so later ; and , still go by the
    // direction first typed.
    if (key == ',') k = k == 'f' ? 'F' : k == 'F' ? 'f' : k == 't' ? 'T' : 't';
  } else {
    c = mapped_read_key(2);
    if (c == 27 || c >= 256 || c < 0) return visual_cursor();
    if (c == 22) {
      c = mapped_read_key(2);
      if (c >= 256 || c < 0) return visual_cursor();
    }
    find_char = c;
    find_key = key;
  }
  // The search reads held_text, so the cursor line must be the held one.
  const char *t = visual_state.held_text;
  int len = (int)strlen(t);
  int col = (int)(held_cursor - t);
  bool forward = k == 'f' || k == 't';
  int at = col;
  for (int i = 0; i < n; ++i) {
    int from = at;
    // After t the cursor stands just before its target, so ; must step past it or find the same
    // one again. In "a,b,c" with the cursor at 0, the search starts from 1, finds the comma at 3
    // and ends at 2.
    if (k == 't' && i == 0 && at + 1 < len && t[at + 1] == c && key == ';') from = at + 1;
    if (k == 'T' && i == 0 && at > 0 && t[at - 1] == c && key == ',') from = at - 1;
    int j = forward ? from + 1 : from - 1;
    while (j >= 0 && j < len && (unsigned char)t[j] != c) forward ? ++j : --j;
    if (j < 0 || j >= len) return refuse();
    at = j;
  }
  if (k == 't') --at;
  if (k == 'T') ++at;
  motion_kind = 1;
  want_here(visual_state.cursor_line, at);
  return pair_of(visual_state.cursor_line, at);
}

cursor_pair search_command(key_code key, int count) {
  (void)count;
  int dir;
  char *text;
  static char empty[] = "";
  if (key == 'n' || key == 'N') {
    if (!last_search_dir) command_error("2002##No previous re|No previous regular expression");
    dir = key == 'n' ? last_search_dir : (last_search_dir == '/' ? '?' : '/');
    show_char(dir);
    text = empty;
  } else {
    text = prompt_line(key);
    if (!text) return visual_cursor();
    dir = key;
    last_search_dir = key;
  }
  static char pattern[LINE_MAX_TEXT];
  copy_limited(pattern, text, sizeof pattern);
  store_held_line();
  place here = cursor_place();
  current_line = here.line;
  uint32_t line = here.line;
  int col = -1;
  // A forward search starts one past the cursor, so a match under it is not found again. If col is
  // still negative afterwards, the result is treated as a line address.
  char *rest = parse_address(dir, pattern, &line, &col, dir == '/' ? here.col + 1 : here.col);
  // "foo/+2" sets this, because the + directly follows the delimiter; the + in "a+b" does not.
  bool offset = false;
  // An offset after the pattern makes it a line address.
  for (char *q = pattern; q < rest; ++q)
    if ((*q == '+' || *q == '-') && q > pattern && q[-1] == dir) offset = true;
  remember_here();
  forget_text();
  if (offset || col < 0) {
    motion_kind = 2;
    return first_nonblank_pair(line);
  }
  int len = len_of(line);
  if (col >= len && len) col = len - 1;
  motion_kind = 0;
  want_here(line, col);
  return pair_of(line, col);
}

cursor_pair mark_command(key_code key, int count) {
  (void)count;
  int k = mapped_read_key(2);
  store_held_line();
  if (key == 'm') {
    int m = tolower(k);
    if (m < 'a' || m > 'z') return refuse();
    // The mark keeps an offset instead of a line number, so find_line works out the line afresh at
    // each jump. 0xFFFFFFFF is the unset value.
    marks[m - 'a'].offset = line_offset(visual_state.cursor_line);
    marks[m - 'a'].column = (int16_t)(held_cursor - visual_state.held_text);
    return visual_cursor();
  }
  uint32_t line;
  int col;
  if (k == key) {
    struct line_table *t = buf_tables[0];
    if (t->mark_offset == 0xFFFFFFFFu) return refuse();
    int32_t l = find_line(t->mark_offset);
    if (l < 0) return refuse();
    line = (uint32_t)l;
    col = t->mark_column;
  } else {
    int m = tolower(k);
    if (m < 'a' || m > 'z' || marks[m - 'a'].offset == 0xFFFFFFFFu) return refuse();
    int32_t l = find_line(marks[m - 'a'].offset);
    if (l < 0) return refuse();
    line = (uint32_t)l;
    col = marks[m - 'a'].column;
  }
  // The target is already in line and col, so recording the present place cannot disturb it, even
  // when jumping to the previous place.
  remember_cursor();
  forget_text();
  if (key == '\'') {
    motion_kind = 2;
    return first_nonblank_pair(line);
  }
  int len = len_of(line);
  if (col >= len) col = len ? len - 1 : 0;
  motion_kind = 0;
  want_here(line, col);
  return pair_of(line, col);
}

cursor_pair colon_command(key_code key, int count) {
  (void)key, (void)count;
  for (;;) {
    char *text = prompt_line(':');
    if (!text) return visual_cursor();
    const char *q = text;
    while (is_blank(*q)) ++q;
    if (!*q) return visual_cursor();
    static char command[LINE_MAX_TEXT];
    copy_limited(command, text, sizeof command);
    store_held_line();
    uint32_t before = visual_state.cursor_line;
    current_line = before;
    execute_command(command);
    if (screen_mode == SM_LINE) return visual_cursor();
    ensure_one_line();
    uint32_t n = line_count();
    if (current_line == 0) current_line = 1;
    if (current_line > n) current_line = n;
    cursor_pair c;
    if (current_line != before) {
      c = first_nonblank_pair(current_line);
    } else {
      // The command may have changed this line, so it is loaded again before set_visual_cursor
      // clamps the column to the held text.
      load_line(current_line);
      c = make_cursor(current_line, visual_state.cursor_column);
    }
    set_visual_cursor(c);
    // While curses still owns the screen a redraw is enough. Otherwise the terminal has left
    // curses mode, so a key is awaited before repainting, and a : goes straight on to another
    // command.
    if (isendwin() == 0) {
      redraw_window();
      return visual_cursor();
    }
    fputs(resolve_text("2003##\r\n[Hit return to continue]"), stdout);
    fflush(stdout);
    key_code k = read_key();
    if (k == ':') continue;
    reset_line_output();
    repaint_screen();
    return visual_cursor();
  }
}

cursor_pair repeat_substitute(key_code key, int count) {
  (void)key, (void)count;
  store_held_line();
  current_line = visual_state.cursor_line;
  static char amp[] = "&";
  execute_command(amp);
  load_line(visual_state.cursor_line);
  redraw_window();
  return visual_cursor();
}

cursor_pair edit_alternate(key_code key, int count) {
  (void)key, (void)count;
  store_held_line();
  if (change_count && opt_autowrite) {
    char none[] = "";
    write_whole_buffer(none, 0, 0);
  }
  static char cmd[] = "e #";
  execute_command(cmd);
  ensure_one_line();
  uint32_t line = current_line ? current_line : 1;
  // Marks no line as held, or line_text could answer a line number in the new buffer with text
  // from the old one.
  visual_state.held_line = (uint32_t)-1;
  redraw_window();
  return make_cursor(line, 0);
}

cursor_pair quit_visual(key_code key, int count) {
  (void)key, (void)count;
  store_held_line();
  quit_visual_mode();
  return visual_cursor();
}

cursor_pair repaint_key(key_code key, int count) {
  (void)key, (void)count;
  repaint_screen();
  return visual_cursor();
}

cursor_pair status_key(key_code key, int count) {
  (void)key, (void)count;
  store_held_line();
  show_file_status();
  return visual_cursor();
}

cursor_pair interrupt_key(key_code key, int count) {
  (void)key, (void)count;
  interrupted = 1;
  return visual_cursor();
}

void init_visual_table(void) {
  visual_handler *t = visual_command_table;
  // Every slot gets beep_key first, so a key without a command beeps instead of calling a null
  // pointer. This must run before keys are looked up.
  for (int i = 0; i < 129; ++i) t[i] = beep_key;
  static const unsigned char scroll_keys[] = {2, 4, 5, 6, 21, 25, 'z'};
  static const unsigned char motion_keys[] = {8,   10,  13,  14,  16,  ' ', '$', '%', '(', ')',
                                              '+', '-', '0', 'B', 'E', 'W', '[', ']', '^', 'b',
                                              'e', 'h', 'j', 'k', 'l', 'w', '{', '|', '}'};
  static const unsigned char mode_keys[] = {'!', '"', '<', '>', 'A', 'C', 'D', 'I', 'O', 'P', 'R', 'S',
                                            'X', 'Y', 'a', 'c', 'd', 'i', 'o', 'p', 's', 'x', 'y'};
  static const unsigned char find_keys[] = {',', ';', 'F', 'T', 'f', 't'};
  static const unsigned char search_keys[] = {'/', '?', 'N', 'n'};
  for (unsigned char k : scroll_keys) t[k] = scroll_command;
  for (unsigned char k : motion_keys) t[k] = motion_command;
  for (unsigned char k : mode_keys) t[k] = mode_command;
  for (unsigned char k : find_keys) t[k] = find_command_key;
  for (unsigned char k : search_keys) t[k] = search_command;
  t[3] = interrupt_key;
  t[7] = status_key;
  t[12] = t[18] = repaint_key;
  t[26] = stop_command;
  t[29] = tag_word_command;
  t[30] = edit_alternate;
  t['&'] = repeat_substitute;
  t['\''] = t['`'] = t['m'] = mark_command;
  t['.'] = repeat_command;
  t[':'] = colon_command;
  t['@'] = execute_buffer;
  t['G'] = goto_line_command;
  t['H'] = t['L'] = t['M'] = window_line_command;
  t['J'] = join_key;
  t['Q'] = quit_visual;
  t['U'] = t['u'] = undo_key_wrapper;
  t['Z'] = zz_key;
  t['r'] = replace_char;
  t['~'] = toggle_case;
  t[128] = current_position_command;
}

// Letters that begin text input go to input_command; whatever else arrives is handed to
// operator_key.
cursor_pair mode_key_command(key_code key, int count) {
  switch (key) {
    case 'A': case 'I': case 'O': case 'R': case 'a': case 'i': case 'o':
      return input_command(key, count);
    default:
      return operator_key(key, count);
  }
}

cursor_pair undo_key_command(key_code key, int count) {
  (void)count;
  return key == 'U' ? undo_line_key() : undo_key();
}
