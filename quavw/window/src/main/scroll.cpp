// The edit window's vertical scroll bar and the position pane.
#include <stdio.h>
#include "main_int.h"

// Scales buffer lines to scroll bar units and sends the window only changed values.
// set_scroll_range picks scroll_step, update_position divides the top line by it into wanted_pos,
// and scroll_bar_flush later moves the thumb there, so the range has to be set before the
// position. While scroll_updates is 0, the first two return at once.
int scroll_step = 1;
int scroll_updates = 1;
namespace {
int scroll_max = 1;
int shown_pos = -1, wanted_pos = -1;
int shown_min = -1, shown_max = -1;
}

void set_scroll_range(uint32_t lines) {
  if (!scroll_updates || !edit_window) return;
  int minimum = 1;
  if (lines >= 32768) {
    // Keeps the maximum within 32767: 100000 lines give step 4 and maximum 25000.
    scroll_step = (int)(lines / 32767 + 1);
    scroll_max = (int)(lines / (uint32_t)scroll_step);
  } else if (lines >= 2) {
    scroll_step = 1;
    scroll_max = (int)lines;
  } else {
    minimum = 0;
  }
  if (minimum == shown_min && scroll_max == shown_max) return;
  shown_min = minimum;
  shown_max = scroll_max;
  SetScrollRange(edit_window, SB_VERT, minimum, scroll_max, FALSE);
}

void update_position(uint32_t line, uint32_t column) {
  if (!scroll_updates) return;
  wanted_pos = (int)(visual_state.top_line / (uint32_t)scroll_step);
  char text[64];
  snprintf(text, sizeof text, "%u:%u:%u", line_count(), line, column + 1);
  set_pane(0, text, 1);
}

void enable_scroll_updates(int on) {
  scroll_updates = on ? 1 : 0;
  // Range changes were dropped while updates were off, so the current line count is applied now.
  if (on) set_scroll_range(line_count());
}

int scroll_units_to_line(int n) { return n * scroll_step; }

void update_line_total(uint32_t total, uint32_t line) {
  set_scroll_range(total);
  if (line) update_position(line, 0);
  else update_position(visual_state.cursor_line, visual_state.cursor_column & 0xFFFF);
}

// The thumb moves with the next display update.
void scroll_bar_flush(void) {
  if (!edit_window || wanted_pos < 0 || wanted_pos == shown_pos) return;
  SetScrollPos(edit_window, SB_VERT, wanted_pos, TRUE);
  shown_pos = wanted_pos;
}
