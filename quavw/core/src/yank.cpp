// The 36 yank buffers, cutting a range into one and putting text back.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include "core.h"

// Keeps cut and copied text in named, numbered and unnamed buffers, and puts it back into the
// edited text. cut_range is the centre: it adjusts the range by motion_kind, picks a buffer, opens
// it through start_buffer and copies the text in, then removes it unless the operation is a yank.
// put_text is the way back and depends on the buffer's whole flag, which tells full lines from
// pieces of lines. Buffer and edited text share the line-table functions, so select_line_table
// switches to a buffer's table and must be set back to 0 afterwards.
struct yank_buffer yank_buffers[YB_COUNT];
int append_flag;
struct yank_buffer *last_buffer;
int last_buffer_name;
int change_column = -1;
// The start column of a cut within one line, or -1 when the last cut took whole lines or spanned
// several.
int undo_column = -1;
int remembered_indent = -1;
// Read by cut_range: 0 leaves the end column out, 1 includes it, 2 takes whole lines, 3 draws an
// end in leading blanks back to the line before, and 4 may widen to whole lines at the end of the
// text.
int motion_kind;
int word_motion;   // the last motion was w, W, b, B, e or E
int cut_within_line;   // the last cut lay within one line
int cut_whole_lines;   // the last cut took whole lines

namespace {
char work[LINE_MAX_TEXT];

void report_count(int op, uint32_t lines) {
  if (global_active || lines <= (uint32_t)opt_report) return;
  if (op == 'd') show_message("1986##%u lines deleted", lines);
  else if (op == 'c') show_message("1987##%u lines changed", lines);
  else show_message("1985##%u lines yanked", lines);
}

// The buffer for a cut over several lines: the given one, else buffer 1
// after the numbered buffers moved up.
struct yank_buffer *multi_line_buffer(struct yank_buffer *given, int *name) {
  // A buffer the user named is used as it is, and the numbered ones do not move.
  if (given) return given;
  shift_numbered_buffers();
  *name = '1';
  return &yank_buffers[YB_NUMBERED];
}

bool is_paragraph_boundary(uint32_t line);
}  // namespace

struct yank_buffer *buffer_of(int name) {
  if (name == '0') return &yank_buffers[YB_UNNAMED];
  if (name >= '1' && name <= '9') return &yank_buffers[YB_NUMBERED + name - '1'];
  if (name >= 'a' && name <= 'z') return &yank_buffers[name - 'a'];
  // Upper and lower case select the same buffer; start_buffer derives the appending from the name.
  if (name >= 'A' && name <= 'Z') return &yank_buffers[name - 'A'];
  return 0;
}

int buffer_name_of(const struct yank_buffer *b) {
  int i = (int)(b - yank_buffers);
  if (i < 26) return 'a' + i;
  if (i == YB_UNNAMED) return '0';
  return '1' + i - YB_NUMBERED;
}

struct yank_buffer *find_buffer(int name) {
  struct yank_buffer *b = buffer_of(name);
  if (!b) command_error("1988##Buffers are 1-9, a-z");
  return b;
}

void clear_yank_buffer(struct yank_buffer *b) {
  if (b->lines) free_yank_table(b->lines);
  b->lines = 0;
  b->count = 0;
  b->whole = 0;
}

void shift_numbered_buffers(void) {
  struct yank_buffer *nb = &yank_buffers[YB_NUMBERED];
  // Buffer 9 is emptied first because the loop overwrites its table pointer.
  clear_yank_buffer(&nb[8]);
  for (int i = 8; i > 0; --i) nb[i] = nb[i - 1];
  // The table now belongs to buffer 2, so buffer 1 only drops its pointer; clear_yank_buffer here
  // would free a table still in use.
  nb[0].lines = 0;
  nb[0].count = 0;
  nb[0].whole = 0;
  // last_buffer follows its text up by one. The former buffer 9 is left out, as its text is gone.
  if (last_buffer >= nb && last_buffer < nb + 8) ++last_buffer;
}

struct yank_buffer *open_buffer(struct yank_buffer *buffer, int name) {
  last_buffer = buffer;
  last_buffer_name = isupper(name) ? tolower(name) : name;
  if (!buffer->lines) buffer->lines = new_yank_table();
  if (!buffer->lines) return 0;
  if (!append_flag) {
    // An existing table is emptied and used again, unless the cut appends to it.
    restart_yank_table(buffer->lines);
    buffer->lines->count = 0;
    buffer->count = 0;
  }
  // Cleared even when appending; the whole-line branch of cut_range sets it again.
  buffer->whole = 0;
  return buffer;
}

void buffer_append_line(struct yank_buffer *buffer, const char *text) {
  select_line_table(buffer->lines);
  uint32_t off = put_line(text);
  // Inserting after the last line appends. The buffer's table has to be selected for this, and 0
  // afterwards returns to the edited text.
  insert_line_offset(buffer->lines->count, off);
  select_line_table(0);
  buffer->count = buffer->lines->count;
}

void buffer_get_line(struct yank_buffer *b, uint32_t n, char *out) {
  select_line_table(b->lines);
  get_line(n, out);
  select_line_table(0);
}

// Opens a buffer for a cut, with the append flag from an upper-case name.
static struct yank_buffer *start_buffer(struct yank_buffer *b, int name) {
  append_flag = name >= 'A' && name <= 'Z';
  struct yank_buffer *r = open_buffer(b, name);
  if (!r) {
    append_flag = 0;
    char none[1] = "";
    command_error("1907##Insufficient memory@%s", none);
  }
  // Appending text to a buffer of whole lines (or the reverse) keeps lines.
  return r;
}

uint32_t cut_range(int op, uint32_t sline, int scol, uint32_t eline, int ecol,
                   struct yank_buffer *buffer, int name) {
  uint32_t n = line_count();
  if (n == 0 || buffer_empty) {
    if (op == 'd') beep();
    return sline;
  }
  if (op != 'y') ++change_count;
  // The line held for editing may be newer than the stored one, so it is stored before lines are
  // read.
  store_held_line();
  int kind = motion_kind;
  bool whole = false;
  if (kind == 2) {
    whole = true;
  } else if (kind == 0 && scol == 0 && ecol == 0 && eline > sline) {
    // An exclusive motion from column 0 to column 0 of a later line covers only full lines, the
    // last one not included.
    whole = true;
    --eline;
  } else if (kind == 1) {
    // From here on ecol is the first column not cut: columns 2 to 4 inclusive give ecol 5.
    ++ecol;
  } else if (kind == 3) {
    // An end at or before the first nonblank of a line moves back to the end of the line above,
    // again and again if need be, but not past sline.
    while (eline > sline) {
      const char *t = line_text(eline);
      int lead = 0;
      while (is_blank(t[lead])) ++lead;
      if (ecol > lead) break;
      --eline;
      ecol = (int)strlen(line_text(eline));
    }
  } else if (kind == 4) {
    // The motion ran to the last line without meeting a paragraph boundary there, so that line is
    // taken in full.
    if (eline >= n && !is_paragraph_boundary(eline)) whole = true;
  }
  // A change ending at column 0 stops at the end of the line before, so the following line is not
  // joined to the new text.
  if (!whole && op == 'c' && ecol == 0 && eline > sline) {
    --eline;
    ecol = (int)strlen(line_text(eline));
  }
  if (eline > n) {
    eline = n;
    ecol = (int)strlen(line_text(n));
  }
  undo_column = (!whole && sline == eline) ? scol : -1;
  cut_within_line = 0;
  cut_whole_lines = whole;
  uint32_t lines = eline - sline + 1;
  uint32_t cursor = sline;
  if (whole) {
    struct yank_buffer *b = buffer ? buffer : multi_line_buffer(0, &name);
    if (!buffer && name == 0) name = '1';
    b = start_buffer(b, name ? name : '0');
    set_busy(1);
    // The lines' texts go to the yank file, their offsets in batches.
    static uint32_t batch[256];
    uint32_t k = 0;
    for (uint32_t i = sline; i <= eline; ++i) {
      get_line(i, work);
      // The text goes into the buffer's file while the edited table stays selected for get_line.
      // Offsets are added at 256 or at the last line, so 600 lines go in as 256, 256 and 88.
      batch[k++] = put_yank_line(b->lines, work);
      if (k == 256 || i == eline) {
        select_line_table(b->lines);
        insert_line_offsets(b->lines->count, batch, k);
        select_line_table(0);
        k = 0;
      }
    }
    b->count = b->lines->count;
    b->whole = 1;
    if (op != 'y') {
      // Marks are found by line offset, so they must be cleared while the lines still exist.
      if (marks_in_use())
        for (uint32_t i = sline; i <= eline; ++i) clear_marks(line_offset(i));
      delete_lines(sline, lines);
      uint32_t left = line_count();
      cursor = sline <= left ? sline : left;
      buffer_empty = left == 0;
    }
    set_busy(0);
  } else if (sline == eline) {
    if (visual_state.held_line != sline) load_line(sline);
    char *t = visual_state.held_text;
    int len = (int)strlen(t);
    if (ecol > len) ecol = len;
    if (scol > len) scol = len;
    // Changing a word leaves the blanks behind it: on "foo bar" the end moves back from 4 to 3. At
    // least one character is still cut.
    if (op == 'c' && word_motion)
      while (ecol > scol + 1 && is_blank(t[ecol - 1])) --ecol;
    struct yank_buffer *b = buffer ? buffer : &yank_buffers[YB_UNNAMED];
    b = start_buffer(b, name ? name : '0');
    // The text is ended at ecol for a moment, so that the piece can be stored as a string without
    // copying it.
    char save = t[ecol];
    t[ecol] = 0;
    buffer_append_line(b, t + scol);
    t[ecol] = save;
    if (op != 'y') {
      change_column = ecol > scol ? display_column(t, t + ecol - 1) : display_column(t, t + scol);
      // The extra byte moves the terminator too. Only the held line changes here; store_held_line
      // writes it later.
      memmove(t + scol, t + ecol, (size_t)(len - ecol + 1));
      visual_state.changed = 1;
      visual_state.pending = 1;
    }
    held_cursor = t + scol;
    lines = 1;
    cut_within_line = 1;
  } else {
    struct yank_buffer *b = buffer ? buffer : multi_line_buffer(0, &name);
    b = start_buffer(b, name ? name : '1');
    set_busy(1);
    static char first[LINE_MAX_TEXT], last[LINE_MAX_TEXT];
    get_line(sline, first);
    if (scol > (int)strlen(first)) scol = (int)strlen(first);
    buffer_append_line(b, first + scol);
    for (uint32_t i = sline + 1; i < eline; ++i) {
      get_line(i, work);
      buffer_append_line(b, work);
    }
    get_line(eline, last);
    if (ecol > (int)strlen(last)) ecol = (int)strlen(last);
    char save = last[ecol];
    last[ecol] = 0;
    buffer_append_line(b, last);
    last[ecol] = save;
    if (op != 'y') {
      for (uint32_t i = sline + 1; i < eline; ++i) clear_marks(line_offset(i));
      // Once the middle lines are gone, the range's last line sits at sline + 1, which the code
      // below relies on.
      if (eline > sline + 1) delete_lines(sline + 1, eline - sline - 1);
      size_t keep = (size_t)scol, rest = strlen(last + ecol);
      // If the joined line would not fit, the cut parts are still removed but the two lines stay
      // separate.
      if (keep + rest >= LINE_MAX_TEXT) {
        report_warning("1944##Too long|Result of delete would produce a line too long");
        // The first line keeps its start, the last its text after the end.
        first[scol] = 0;
        uint32_t off = put_line(first);
        move_marks(line_offset(sline), off);
        set_line_offset(sline, off);
        off = put_line(last + ecol);
        move_marks(line_offset(sline + 1), off);
        set_line_offset(sline + 1, off);
      } else {
        memcpy(first + scol, last + ecol, rest + 1);
        uint32_t off = put_line(first);
        move_marks(line_offset(sline), off);
        set_line_offset(sline, off);
        clear_marks(line_offset(sline + 1));
        delete_line(sline + 1);
      }
      // The stored line was changed directly, so a held copy is loaded again to keep it from going
      // stale; -1 means no line is held.
      if (visual_state.held_line != (uint32_t)-1) load_line(sline);
    }
    set_busy(0);
  }
  report_count(op, lines);
  // Within a line only the held line is drawn again (by the visual loop),
  // and a change draws over the old text while it is typed.
  if (screen_mode != SM_LINE && curses_up && !cut_within_line) redraw_window();
  return cursor;
}

cursor_pair yank_lines(uint32_t first, uint32_t last, int name, int op) {
  motion_kind = 2;
  // An unknown name gives null, for which cut_range moves the numbered buffers up and uses buffer
  // 1.
  struct yank_buffer *b = name == '0' ? &yank_buffers[YB_UNNAMED] : buffer_of(name);
  if (op != 'y') ltsave(first);
  uint32_t line = cut_range(op, first, 0, last, 0, b, name);
  return make_cursor(line, 0);
}

cursor_pair put_text(struct yank_buffer *buffer, int name, key_code key, uint32_t line,
                     uint32_t column) {
  if (!buffer->lines || !buffer->lines->count) {
    if (buffer == &yank_buffers[YB_UNNAMED]) command_error("1989##Nothing in unnamed temporary buffer");
    command_error("1929##Nothing in buffer '%c'.", name);
  }
  set_busy(1);
  uint32_t k = buffer->lines->count;
  cursor_pair cur;
  static char piece[LINE_MAX_TEXT], rest[LINE_MAX_TEXT];
  if (!buffer->whole) {
    if (visual_state.held_line != line) load_line(line);
    char *t = visual_state.held_text;
    size_t len = strlen(t);
    size_t pos = column;
    if (pos > len) pos = len;
    // p inserts behind the cursor's character and other keys before it; at the end of the line
    // there is nothing to step over.
    if (key == 'p' && len > 0 && pos < len) ++pos;
    if (k == 1) {
      buffer_get_line(buffer, 1, piece);
      size_t pl = strlen(piece);
      if (len + pl >= LINE_MAX_TEXT) {
        set_busy(0);
        command_error("1945##Line too long");
      }
      // The tail and its terminator move first to open a gap. Putting "XY" into "abcd" at 2 shifts
      // "cd" to 4 and gives "abXYcd".
      memmove(t + pos + pl, t + pos, len - pos + 1);
      memcpy(t + pos, piece, pl);
      visual_state.changed = 1;
      visual_state.pending = 1;
      held_cursor = t + pos + (pl ? pl - 1 : 0);
      cur = make_cursor(line, (uint32_t)(held_cursor - t));
    } else {
      // Check every joined line before anything changes.
      buffer_get_line(buffer, 1, piece);
      size_t first_len = strlen(piece);
      buffer_get_line(buffer, k, rest);
      if (pos + first_len >= LINE_MAX_TEXT || strlen(rest) + (len - pos) >= LINE_MAX_TEXT) {
        set_busy(0);
        command_error("1945##Line too long");
      }
      // The tail is saved before the first piece overwrites it. With "abcd", position 2 and the
      // lines X, Y, Z, the result is "abX", "Y", "Zcd".
      strcpy(rest, t + pos);
      memcpy(t + pos, piece, first_len + 1);
      visual_state.changed = 1;
      store_held_line();
      uint32_t *offs = (uint32_t *)malloc((size_t)(k - 1) * 4);
      if (!offs) {
        char none[1] = "";
        set_busy(0);
        command_error("1907##Insufficient memory@%s", none);
      }
      for (uint32_t i = 2; i <= k; ++i) {
        buffer_get_line(buffer, i, piece);
        if (i == k) {
          size_t pl = strlen(piece);
          memcpy(piece + pl, rest, strlen(rest) + 1);
        }
        offs[i - 2] = put_line(piece);
      }
      insert_line_offsets(line, offs, k - 1);
      free(offs);
      load_line(line);
      held_cursor = visual_state.held_text + pos;
      cur = make_cursor(line, (uint32_t)pos);
    }
  } else {
    uint32_t after = key == 'P' ? (line ? line - 1 : 0) : line;
    if (after > line_count()) after = line_count();
    uint32_t *offs = (uint32_t *)malloc((size_t)k * 4);
    if (!offs) {
      char none[1] = "";
      set_busy(0);
      command_error("1907##Insufficient memory@%s", none);
    }
    store_held_line();
    // An empty visual buffer holds one line only for show: replace it.
    bool replace = buffer_empty && line_count() == 1;
    for (uint32_t i = 1; i <= k; ++i) {
      buffer_get_line(buffer, i, piece);
      offs[i - 1] = put_line(piece);
    }
    insert_line_offsets(after, offs, k);
    free(offs);
    if (replace) {
      delete_line(after == 0 ? k + 1 : 1);
      if (after) after = 0;
    }
    buffer_empty = 0;
    uint32_t first = after + 1;
    cur = make_cursor(first, first_nonblank(first));
  }
  if (k > (uint32_t)opt_report) show_message("1990##%d more lines", (int)k);
  ++change_count;
  if (screen_mode != SM_LINE && curses_up) redraw_window();
  set_busy(0);
  return cur;
}

namespace {
// An empty line, or a line ".XX" whose XX is a pair of the paragraphs or
// sections option (".X" alone as "X "), or a section boundary.
bool macro_pair(const char *t, const char *pairs) {
  if (t[0] != '.' || !t[1]) return false;
  char a = t[1], b = t[2] ? t[2] : ' ';
  // The macro name must end after two characters: with PP among the pairs, ".PP" and ".PP x" match
  // but ".PPx" does not.
  if (t[2] && t[3] && !is_blank(t[3])) return false;
  // Goes through the option two characters at a time; a single one left at the end counts as that
  // character and a space.
  for (const char *p = pairs; p[0]; p += p[1] ? 2 : 1)
    if (p[0] == a && (p[1] ? p[1] : ' ') == b) return true;
  return false;
}
}  // namespace

bool is_section_boundary_text(const char *t) {
  return t[0] == '\f' || t[0] == '{' || macro_pair(t, opt_sections) || (opt_lisp && t[0] == '(');
}

bool is_paragraph_boundary_text(const char *t) {
  return !t[0] || macro_pair(t, opt_paragraphs) || is_section_boundary_text(t);
}

namespace {
bool is_paragraph_boundary(uint32_t line) { return is_paragraph_boundary_text(line_text(line)); }
}  // namespace
