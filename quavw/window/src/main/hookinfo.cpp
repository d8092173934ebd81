// What the test hook reports of the main window beside the console's grid:
// panes, title, scroll bar, menus, busy state, the editor's mode and file,
// and every option.
#include <stdio.h>
#include <string.h>
#include "dlgcommon.h"
#include "select_int.h"

namespace {

// Builds a plain-text report of the window and editor state, labelled line by line, in a buffer
// the caller supplies. A static object stores the report function in test_hook_extra during
// start-up, and whatever calls that pointer gets the report. Text is added through one bounded
// appender, so a report too long for the buffer loses its end but stays terminated.
struct out {
  char *p;
  unsigned left;
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
};

void out::add(const char *fmt, ...) {
  if (left < 2) return;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(p, left, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf answers the length it wanted, not what it stored: with 10 bytes left and 15 wanted,
  // used is 9, p stops on the final 0 and left drops to 1, so later calls return at once.
  unsigned used = (unsigned)n < left ? (unsigned)n : left - 1;
  p += used;
  left -= used;
}

void main_hook(char *buf, unsigned size) {
  out o = {buf, size};
  *buf = 0;
  for (int i = 0; i < 3; ++i) o.add("pane%d %s\n", i, pane_text[i]);
  char title[256] = "";
  if (main_window) GetWindowTextA(main_window, title, sizeof title);
  o.add("title %s\n", title);
  int lo = 0, hi = 0, pos = 0;
  if (edit_window) {
    GetScrollRange(edit_window, SB_VERT, &lo, &hi);
    pos = GetScrollPos(edit_window, SB_VERT);
  }
  o.add("scroll %d %d %d %d\n", scroll_step, lo, hi, pos);
  HMENU menu = main_window ? GetMenu(main_window) : 0;
  int n = menu ? GetMenuItemCount(menu) : 0;
  o.add("menus");
  for (int i = 0; i < n; ++i) o.add(" %d", (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) ? 0 : 1);
  HWND combo = command_line_combo();
  o.add("\nbar %d\n", combo && IsWindowEnabled(combo) ? 1 : 0);
  o.add("busy %d\nscreen_mode %d\ninput_mode %d\nchange_count %d\n", is_busy(), screen_mode, input_mode,
        change_count);
  o.add("file_name %s\nhelp %s\nfontfile %d\nidle %d\n", file_name, last_help_call(), edit_font_file_added(),
        key_wait_depth);
  o.add("issued %s\n", dialog_issued());
  char sel[128];
  selection_report(sel, sizeof sel);
  // The title is already in the report, so its buffer serves again here.
  print_report(title, sizeof title);
  o.add("selection %s\nprint %s\n", sel, title);
  for (const option_entry *r = option_table; r->name; ++r) o.add("option %s\n", format_option(r));
}

struct install {
  install() { test_hook_extra = main_hook; }
} installed;

}  // namespace
