// The command-line bar below the edit window: a modeless dialog holding one
// combo box in which visual mode's prompts (":" "/" "?" "!") are typed, with
// the history in its drop-down list; and how keys of menus and dialogs are
// delivered to the editor.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "main_int.h"

namespace {

enum { COMBO_ID = 1537, LINE_SIZE = 2048 };
HWND bar, combo, combo_edit;
int bar_height, font_height, font_width;
int accepted, programmatic_focus;
key_code wake_key;
char line_buf[LINE_SIZE];

bool focus_in_bar() {
  HWND f = GetFocus();
  return f && (f == combo_edit || f == combo);
}

void focus_edit_window() {
  if (edit_window && IsWindow(edit_window)) SetFocus(edit_window);
}

void push_ring(key_code k) {
  int fd = cur_term ? cur_term->infd : 0;
  push_console_key(fd, k);
}

// The text as the combo box holds it, at most LINE_SIZE - 1 characters;
// -1 when it is longer.
int combo_text(char *buf) {
  int n = GetWindowTextLengthA(combo);
  if (n >= LINE_SIZE) return -1;
  GetWindowTextA(combo, buf, LINE_SIZE);
  return (int)strlen(buf);
}

void on_ok() {
  focus_edit_window();
  char text[LINE_SIZE];
  int n = combo_text(text);
  if (n < 0) {
    accepted = 0;
    report_warning("1936##Command too long");
    return;
  }
  char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == ':') {
    while (*p == ':') ++p;
  } else if ((*p == '/' || *p == '?' || *p == '!') && p[1]) {
    ++p;
  }
  if (!*p) {
    accepted = 0;
    return;
  }
  SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)text);
  char *pushed = (char *)malloc(strlen(p) + 2);
  if (!pushed) {
    accepted = 0;
    return;
  }
  sprintf(pushed, "%s\n", p);
  accepted = push_command_text(pushed);
  free(pushed);
}

void bar_command(win_message *m) {
  unsigned id = m->wparam & 0xFFFF, code = m->wparam >> 16;
  if (id == IDOK) {
    on_ok();
  } else if (id == IDCANCEL) {
    accepted = 0;
    focus_edit_window();
  } else if (id == COMBO_ID) {
    if (code == CBN_SETFOCUS) {
      if (GetWindowTextLengthA(combo) == 0) SendMessageA(combo_edit, WM_CHAR, ':', 0);
      if (programmatic_focus) {
        programmatic_focus = 0;
      } else if (screen_mode != SM_LINE && wake_key) {
        // A click of the user's: as if the prompt key were typed in the
        // edit window. (Input mode was ended by the edit window's loss of
        // the focus, which pushed one ESC.)
        push_ring(wake_key);
      } else if (screen_mode != SM_LINE) {
        push_ring(':');
      }
    } else if (code == CBN_EDITCHANGE) {
      char text[LINE_SIZE];
      int n = combo_text(text);
      if (n == 0) focus_edit_window();
      else if (!strcmp(text, "//") || !strcmp(text, "??")) PostMessageA(bar, WM_COMMAND, IDOK, 0);
    } else if (code == (unsigned)(uint16_t)CBN_ERRSPACE) {
      SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    }
  }
  m->result = 0;
}

void bar_init(win_message *m) {
  bar = m->hwnd;
  combo = GetDlgItem(bar, COMBO_ID);
  combo_edit = combo ? GetWindow(combo, GW_CHILD) : 0;
  m->result = 0;
}

void bar_handlers(HWND h) {
  set_handler(h, WM_INITDIALOG, bar_init);
  set_handler(h, WM_COMMAND, bar_command);
}

struct abbreviation_call {
  key_code key;
  char *line;
  char **insert;
  key_code result;
};

void expand_now(void *p) {
  abbreviation_call *c = (abbreviation_call *)p;
  c->result = expand_abbreviation(c->key, c->line, c->insert);
}

// The abbreviation check of the command line: the word before the insertion
// point (the end, or where the blank just typed stands) is looked up; the
// key that comes back and whatever the expansion left on the input stack
// replace the text from that point on.
void abbreviation_check(HWND edit, WNDPROC base, key_code key) {
  static char text[LINE_SIZE + 8];
  int n = (int)CallWindowProcA(base, edit, WM_GETTEXT, LINE_SIZE, (LPARAM)text);
  if (n <= 0) return;
  text[n] = 0;
  DWORD at = 0;
  CallWindowProcA(base, edit, EM_GETSEL, 0, (LPARAM)&at);
  int pos = key == ' ' ? (int)at - 1 : n;
  if (pos < 0 || pos > n) return;
  char rest[LINE_SIZE + 8];
  strcpy(rest, text + pos + (key == ' ' ? 1 : 0));
  text[pos] = 0;
  strcat(text, rest);
  char *insert = text + pos;
  // The expansion reads its first key through the input stack, which pumps
  // messages: keys that arrive meanwhile wait until the text is set.
  abbreviation_call call = {key, text, &insert, key};
  ++pump_suspended;
  int done = guarded_call(expand_now, &call);
  --pump_suspended;
  if (!done) return;
  key_code k = call.result;
  char added[LINE_SIZE];
  int m = 0;
  for (input_source *e = input_stack; e && e->kind == INPUT_EXPANSION; e = e->next) {
    for (char *p = e->pos; *p && m < LINE_SIZE - 2; ++p) added[m++] = *p;
    e->pos += strlen(e->pos);
  }
  added[m] = 0;
  if (!m && k == key) return;
  // The Return that ended the word (pushed back behind the replacement)
  // stays the accepting key, not text.
  if (key == '\r' && m && added[m - 1] == '\r') added[--m] = 0;
  char first[2] = {k > 0 && k < 256 && k != '\r' ? (char)k : '\0', 0};
  char out[LINE_SIZE * 3];
  snprintf(out, sizeof out, "%.*s%s%s%s", (int)(insert - text), text, first, added, insert);
  out[LINE_SIZE - 1] = 0;
  CallWindowProcA(base, edit, WM_SETTEXT, 0, (LPARAM)out);
  int len = (int)strlen(out);
  CallWindowProcA(base, edit, EM_SETSEL, len, len);
}

}  // namespace

extern "C" {

// The keys of the bar's edit control; true when handled here.
bool command_line_char(HWND edit, WNDPROC base, WPARAM c) {
  if (GetPropA(edit, "BREAL") || c == '\t' || c == 22) return edit_quoting_char(edit, base, c);
  if (c == 27) {
    PostMessageA(bar, WM_COMMAND, IDCANCEL, 0);
    return true;
  }
  if (c == '\r' || c == '\n') {
    abbreviation_check(edit, base, '\r');
    PostMessageA(bar, WM_COMMAND, IDOK, 0);
    return true;
  }
  if (c == ' ') {
    CallWindowProcA(base, edit, WM_CHAR, c, 0);
    abbreviation_check(edit, base, ' ');
    return true;
  }
  return false;
}

int create_command_line(HINSTANCE instance, HWND main) {
  if (bar) return 1;
  if (!register_dialog_class(instance) ||
      !modeless_dialog(main, "QUILLINE", bar_handlers, 0) || !combo) {
    bar = 0;
    notice_box("Cannot create QUAV Quil Command Line");
    return 0;
  }
  HDC dc = GetDC(main);
  HGDIOBJ old = SelectObject(dc, class_font);
  TEXTMETRICA tm;
  memset(&tm, 0, sizeof tm);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(main, dc);
  font_height = tm.tmHeight;
  font_width = tm.tmAveCharWidth + 1;
  bar_height = 2 * font_height + 1;
  SendMessageA(combo, WM_SETFONT, (WPARAM)class_font, TRUE);
  InvalidateRect(main, 0, TRUE);
  return 1;
}

void place_command_line(int x, int y, int width) {
  if (!bar) return;
  MoveWindow(bar, x, y, width, bar_height, TRUE);
  RECT r;
  GetWindowRect(combo, &r);
  int edit_h = font_height + 6;
  int cy = (bar_height - edit_h) / 2;
  MoveWindow(combo, font_width, cy < 0 ? 0 : cy, width - 2 * font_width, edit_h + 6 * font_height, TRUE);
  if (!IsWindowVisible(bar)) ShowWindow(bar, SW_SHOW);
}

int command_line_height(void) { return bar ? bar_height : 0; }

void enable_command_line(int on) {
  if (bar) EnableWindow(bar, on);
  if (combo) EnableWindow(combo, on);
}

void destroy_command_line(void) {
  if (bar) destroy_modeless_dialog(bar);
  bar = combo = combo_edit = 0;
}

HWND command_line_combo(void) { return combo; }

}  // extern "C"

namespace {

bool text_pending() { return command_input_pending() || mapped_input_pending() || repeat_input_pending(); }

// Pending command text, expansion or repeat text is read first: Return or
// newline ends the line, ESC cancels; what there is starts the typed line.
// A pending line longer than the line buffer is refused whole, so that no
// tail of it is left to be read as keys.
int pending_text(char *buf, int *done) {
  int n = 0;
  *done = 0;
  while (text_pending()) {
    if (n >= LINE_SIZE - 1) {
      flush_input();
      buf[0] = 0;
      *done = -1;
      report_warning("1936##Command too long");
      return 0;
    }
    int c = pop_input_char();
    if (!c) break;
    if (c == '\r' || c == '\n') {
      *done = 1;
      break;
    }
    if (c == 27) {
      *done = -1;
      break;
    }
    buf[n++] = (char)c;
  }
  buf[n] = 0;
  return n;
}

void command_line_input(int prompt, const char *start) {
  if (!bar || !combo_edit || !IsWindowEnabled(combo)) return;
  if (!focus_in_bar()) {
    wake_key = prompt;
    programmatic_focus = 1;
    SetFocus(combo);
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    SendMessageA(combo_edit, WM_CHAR, (WPARAM)prompt, 0);
    for (const char *p = start; *p; ++p) SendMessageA(combo_edit, WM_CHAR, (unsigned char)*p, 0);
    int len = GetWindowTextLengthA(combo);
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(len, len));
  }
  accepted = 0;
  while (focus_in_bar()) {
    WaitMessage();
    pump_messages();
    // A key that reached the console meanwhile belongs to the line: it is
    // typed into the bar, so that Return there accepts it and ESC cancels.
    while (stdscr && stdin_key_ready() && focus_in_bar()) {
      key_code k = wgetch(stdscr);
      if (k > 0 && k < 256) SendMessageA(combo_edit, WM_CHAR, (WPARAM)k, 0);
    }
  }
}

}  // namespace

char *prompt_line(int prompt) {
  int done;
  int n = pending_text(line_buf, &done);
  if (done < 0) return 0;
  if (done > 0) return line_buf;
  command_line_input(prompt, line_buf);
  if (!accepted || !command_input_pending()) return 0;
  // The accepted line, pushed with a newline; a carriage return quoted
  // into it with ^V stays in it.
  n = 0;
  while (command_input_pending() && n < LINE_SIZE - 1) {
    int c = pop_input_char();
    if (!c || c == '\n') break;
    line_buf[n++] = (char)c;
  }
  line_buf[n] = 0;
  return line_buf;
}

namespace {
void run_line(void *text) { execute_command((char *)text); }
}  // namespace

void post_command_key(key_code key) {
  if (screen_mode == SM_LINE) {
    // Every line pushed runs, each under the window's own jump context.
    static char command[LINE_SIZE];
    for (int guard = 0; guard < 10000; ++guard) {
      char *l = prompt_line(key);
      if (!l) return;
      while (*l == ':') ++l;
      snprintf(command, sizeof command, "%s", l);
      if (!guarded_call(run_line, command)) return;
      if (!command_input_pending()) return;
    }
    return;
  }
  if (input_mode) {
    char text[2] = {(char)key, 0};
    if (push_command_text(text)) push_ring(27);
    return;
  }
  push_ring(key);
}
