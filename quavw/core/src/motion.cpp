// Visual keys: the key table, motions, scrolling, searches, marks and the
// bridges to line mode.
#include <ctype.h>
#include <string.h>
#include "core.h"

visual_handler visual_command_table[129];
int wanted_column;
int last_search_dir;

namespace {
char line_work[LINE_MAX_TEXT];
}

const char *line_text(uint32_t line) {
  if (line == visual_state.held_line && line != (uint32_t)-1) return visual_state.held_text;
  if (line == 0 || line > line_count()) {
    line_work[0] = 0;
    return line_work;
  }
  get_line(line, line_work);
  return line_work;
}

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

void want_column(const char *text, int offset) {
  wanted_column = display_column(text, text + offset);
}

cursor_pair visual_cursor(void) {
  uint32_t col = held_cursor >= visual_state.held_text ? (uint32_t)(held_cursor - visual_state.held_text) : 0;
  return make_cursor(visual_state.cursor_line, ((uint32_t)wanted_column << 16) | col);
}

void set_visual_cursor(cursor_pair c) {
  visual_state.cursor_line = cursor_line_of(c);
  visual_state.cursor_column = (uint32_t)(c >> 32);
}

void init_visual_table(void) {
  for (int i = 0; i < 129; ++i) visual_command_table[i] = beep_key;
}

cursor_pair mode_key_command(key_code key, int count) { return beep_key(key, count); }
cursor_pair undo_key_command(key_code key, int count) { return beep_key(key, count); }
cursor_pair motion_command(key_code key, int count) { return beep_key(key, count); }
cursor_pair scroll_command(key_code key, int count) { return beep_key(key, count); }
cursor_pair goto_line_command(key_code key, int line) { return beep_key(key, line); }
cursor_pair colon_command(key_code key, int count) { return beep_key(key, count); }
cursor_pair search_command(key_code key, int count) { return beep_key(key, count); }
