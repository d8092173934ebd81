// The editor services the core calls on the window: messages, boxes, busy
// state, title, mode display, the substitute's confirmation, stopping, and
// the shell and window options; and the one guarded way for window code to
// call into the core.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "main_int.h"

const char main_caption[] = "Quav for Windows";
const char box_caption[] = "QUAV for Windows";
char pane_text[3][PANE_TEXT];

namespace {
int message_length;
bool new_message;
HCURSOR busy_saved;
}  // namespace

// ---------------------------------------------------------------------------
// Calls into the core from window code

int guarded_call(void (*fn)(void *), void *arg) {
  jmp_buf saved;
  memcpy(saved, error_jump, sizeof saved);
  volatile int done = 0;
  if (!setjmp(error_jump)) {
    fn(arg);
    done = 1;
  }
  memcpy(error_jump, saved, sizeof saved);
  return done;
}

namespace {
void push_now(void *text) { push_input(INPUT_COMMAND, (const char *)text, 0); }
}  // namespace

int push_command_text(const char *text) { return guarded_call(push_now, (void *)text); }

// ---------------------------------------------------------------------------
// Message line

void set_pane(int pane, const char *text, int centred) {
  if (pane < 0 || pane > 2) return;
  snprintf(pane_text[pane], sizeof pane_text[pane], "%s", text ? text : "");
  show_pane(pane, centred);
}

int status_reset(int length) {
  if (screen_mode == SM_LINE) return msgline_reset(length);
  message_length = length > 0 ? length : 0;
  if (length < 0) set_pane(2, "", 0);
  new_message = true;
  return length;
}

// In visual mode a message joins the one shown by a blank, unless a new one
// was started; a result beyond 2047 characters changes nothing.
int status_append(const char *text) {
  if (screen_mode == SM_LINE) return msgline_append(text);
  if (!text) {
    if (message_length) status_reset(-1);
    return 0;
  }
  char joined[PANE_TEXT * 2];
  if (message_length && !new_message) snprintf(joined, sizeof joined, "%s %s", pane_text[2], text);
  else snprintf(joined, sizeof joined, "%s", text);
  if (strlen(joined) > PANE_TEXT - 1) return message_length;
  new_message = false;
  set_pane(2, joined, 0);
  message_length = (int)strlen(joined);
  return message_length;
}

void clear_message_pane(void) { set_pane(2, "", 0); }

// ---------------------------------------------------------------------------
// Boxes

void warning_box(const char *text) {
  if (opt_errorbells) MessageBeep(MB_ICONWARNING);
  MessageBoxA(main_window, text, box_caption, MB_OK | MB_ICONWARNING);
}

void error_box(const char *catalog_format, va_list args) {
  set_busy(0);
  char format[PANE_TEXT];
  snprintf(format, sizeof format, "%s", message_text(catalog_format));
  char text[128];
  vsnprintf(text, sizeof text, format, args);
  warning_box(text);
}

// ---------------------------------------------------------------------------
// Busy state, menus, title

void set_busy(int state) {
  if (!main_window || !IsWindow(main_window)) return;
  HWND edit = edit_window;
  if (state) {
    if (busy_saved || IsIconic(main_window)) return;
    busy_saved = SetCursor(LoadCursorA(0, IDC_WAIT));
    if (!busy_saved) busy_saved = LoadCursorA(0, IDC_ARROW);
    if (edit) EnableWindow(edit, FALSE);
    enable_scroll_updates(0);
  } else {
    if (!busy_saved) return;
    SetCursor(busy_saved);
    busy_saved = 0;
    if (edit) {
      EnableWindow(edit, TRUE);
      if (!IsIconic(main_window)) SetFocus(edit);
    }
    enable_scroll_updates(1);
  }
}

int is_busy(void) { return busy_saved != 0; }

void set_title_file(const char *name) {
  if (!main_window) return;
  char now[256];
  GetWindowTextA(main_window, now, sizeof now);
  char *dash = strchr(now, '-');
  if (dash) {
    while (dash > now && dash[-1] == ' ') --dash;
    *dash = 0;
  }
  char *title = (char *)malloc(strlen(now) + (name ? strlen(name) : 0) + 16);
  if (!title) {
    report_warning("1907##Insufficient memory@%s", "");
    return;
  }
  sprintf(title, "%s - [%s]", now, name && *name ? name : "No File");
  SetWindowTextA(main_window, title);
  free(title);
}

// ---------------------------------------------------------------------------
// The substitute's confirmation

int confirm_replace(const regmatch_t *match, const char *line, const char *done) {
  (void)line;
  size_t len = strlen(done);
  const char *before = len > 35 ? done + len - 35 : done;
  int mlen = (int)(match->rm_ep - match->rm_sp);
  char text[256];
  snprintf(text, sizeof text, "Replace:\n%.35s \xBB %.*s \xAB %.35s", before, mlen > 128 ? 128 : mlen, match->rm_sp,
           match->rm_ep);
  int r = MessageBoxA(main_window, text, main_caption, MB_YESNOCANCEL | MB_ICONQUESTION);
  return r == IDYES ? CONFIRM_YES : r == IDNO ? CONFIRM_NO : CONFIRM_CANCEL;
}

// ---------------------------------------------------------------------------
// Stopping

cursor_pair stop_command(key_code, int) {
  if (change_count && opt_autowrite) {
    char none[] = "";
    write_whole_buffer(none, 0, 0);
  }
  minimize_main_window(0);
  return make_cursor(visual_state.cursor_line, visual_state.cursor_column);
}

// ---------------------------------------------------------------------------
// Shell and window options

// A value that does not fit the option's cell falls back to the Win32
// interpreter rather than being cut into another name.
void init_shell_option(void) {
  const char *s = getenv("SHELL");
  if (s && strlen(s) < OPT_STRING_SIZE) {
    strcpy(opt_shell, s);
    strcpy(opt_shellopt, "-c");
    strcpy(opt_shelliopt, "-i");
    return;
  }
  if (!s) s = getenv("COMSPEC");
  if (!s) s = getenv("ComSpec");
  if (!s || strlen(s) >= OPT_STRING_SIZE) s = "cmd.exe";
  strcpy(opt_shell, s);
  strcpy(opt_shellopt, "/c");
  opt_shelliopt[0] = 0;
}

void init_window_option(void) {
  if (opt_window <= 0 || opt_window >= LINES) opt_window = LINES;
  visual_state.scroll = opt_scroll = opt_window / 2;
}

void apply_window_option(void) {
  if (opt_window > LINES) opt_window = LINES;
  if (opt_window < 1) opt_window = 1;
  visual_state.scroll = opt_scroll = opt_window / 2;
  if (!stdscr) return;
  stdscr->maxy = (int16_t)(LINES - 1);
  stdscr->bottom = (int16_t)(LINES - 1);
  wmove(stdscr, 0, 0);
  wclrtobot(stdscr);
  wnoutrefresh(stdscr);
  stdscr->maxy = (int16_t)(opt_window - 1);
  stdscr->bottom = (int16_t)(opt_window - 1);
  set_line_limit();
}

// ---------------------------------------------------------------------------
// Mode display and the wrappers of the visual command table

namespace {

const char *mode_name(key_code key) {
  switch (key) {
    case 'A': case 'a': return "Append";
    case 'I': case 'i': return "Insert";
    case 'O': case 'o': return "Open";
    case 'R': case 'r': return "Replace";
    case 'c': return "Change";
    case 'd': return "Delete";
    case 'y': return "Yank";
  }
  return 0;
}

cursor_pair here() { return make_cursor(visual_state.cursor_line, visual_state.cursor_column); }

}  // namespace

void show_command_mode(void) {
  if (main_window && IsIconic(main_window)) return;
  set_edit_pointer(0);
  set_pane(1, "Command", 0);
  command_mode_shown = 1;
}

cursor_pair mode_command(key_code key, int count) {
  const char *name = mode_name(key);
  if (name) {
    command_mode_shown = 0;
    set_pane(1, name, 1);
    set_edit_pointer(key);
  }
  cursor_pair c = mode_key_command(key, count);
  if (name) show_command_mode();
  set_scroll_range(line_count());
  return c;
}

cursor_pair undo_key_wrapper(key_code key, int count) {
  cursor_pair c = undo_key_command(key, count);
  set_scroll_range(line_count());
  update_position(cursor_line_of(c), cursor_column_of(c));
  return c;
}

cursor_pair current_position_command(key_code, int) { return here(); }

int command_mode_shown;

// ---------------------------------------------------------------------------
// Maps the user defined (Options/Save writes only those)

uint8_t user_maps[3][MAP_SLOTS];

void note_map(int kind, int slot, int defined) {
  if (kind >= 0 && kind < 3 && slot >= 0 && slot < MAP_SLOTS) user_maps[kind][slot] = defined ? 1 : 0;
}

// The mode's pointer: the cursor resource numbered by the mode letter less
// 96 (A a O o use i's, R r use c's); the program defines none, so the
// I-beam stays.
void set_edit_pointer(key_code key) {
  if (!edit_window || (main_window && IsIconic(main_window))) return;
  HCURSOR c = 0;
  if (!key) {
    c = LoadCursorA(0, IDC_IBEAM);
  } else {
    int letter = key == 'A' || key == 'a' || key == 'O' || key == 'o' ? 'i' : key == 'R' || key == 'r' ? 'c' : key;
    c = LoadCursorA(app.instance, MAKEINTRESOURCEA(letter - 96));
  }
  if (!c) return;
  SetClassLongA(edit_window, GCL_HCURSOR, (LONG)c);
  HWND a = GetActiveWindow();
  if (a == main_window || a == edit_window) SetCursor(c);
}
