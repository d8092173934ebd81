// The editor's main window: menus, the edit window (the console window) above
// the command-line bar and the status bar, the menu commands (which push
// line-mode command text for the editor to run), the save prompt, the file
// dialogs and the services the editor calls for its window.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/stdio.h>
#include "main_int.h"

// Creates the main window with its edit window, command line and status bar, and turns menu,
// close, resize and scroll messages into editor actions. Save, Open and Undo do not act directly:
// they push line-mode command text and then deliver a ':' key that makes the editor read it. Work
// that must run at once goes through guarded_call, so that a command error ends there instead of
// jumping out through a message handler. Menu commands and closing need an idle editor; a close
// that comes too early is remembered and posted again later.
HWND edit_window;
item_list *search_history, *replace_history;

namespace {

enum {
  ID_NEW = 257, ID_OPEN = 258, ID_SAVE = 259, ID_SAVEAS = 260, ID_EXIT = 262,
  ID_PRINT = 510, ID_PRINTSETUP = 511,
  ID_UNDO = 513, ID_CUT = 514, ID_COPY = 515, ID_PASTE = 516, ID_SEARCH = 517,
  ID_MACROS = 772,
  ID_OPT_TEXT = 1025, ID_OPT_MESSAGES = 1026, ID_OPT_SEARCH = 1028, ID_OPT_FILES = 1029,
  ID_OPT_DOS = 1031, ID_OPT_FONT = 1032, ID_OPT_SAVE = 1033,
  ID_HELP_INDEX = 500, ID_HELP_SEARCH = 501, ID_HELP_HELP = 502, ID_ABOUT = 1282
};

int active;
// The window that had the focus when the main window was deactivated. It may be destroyed in the
// meantime, so main_activate tests it with IsWindow before giving the focus back.
HWND focus_saved;
// 1 while open_command runs. save_command then only leaves the name in pending_save, because Open
// must push the write and its own command as one text.
int in_open;
char pending_save[600];
// Set once main_create has shown its own box, so that create_main_window does not report the same
// failure twice.
int creation_reported;
// A close came while the editor was not idle; editor_became_idle posts it again.
int close_pending;
int default_size;
// The edit window's size as the console window was first made, taken in main_create before any
// layout changes it. The default size of the main window is worked out from it.
SIZE edit_initial;
char help_path[MAX_PATH + 16];
char last_help[MAX_PATH + 40];

// Handlers of the console window that the main window's own ones call.
msg_handler console_paint_handler, console_killfocus_handler, console_lbutton_handler;

int compare_strings(const void *a, const void *b, unsigned) { return strcmp((const char *)a, (const char *)b); }

bool visual() { return screen_mode != SM_LINE; }

bool curses_running() { return stdscr && isendwin() == 0; }

// The editor is idle when it waits for a key, not busy and not in the
// middle of a command.
bool editor_idle() { return key_wait_depth > 0 && !is_busy(); }

void help(const char *file, UINT command, ULONG_PTR data) {
  snprintf(last_help, sizeof last_help, "%s %u", file, command);
  WinHelpA(main_window, file, command, data);
}

// ---------------------------------------------------------------------------
// Names pushed into commands

// A name as the editor's file commands read it back: "\" as "/", a "\"
// before each of % # ~ $ * ? [, and double quotes around a name with a
// blank. Answers a heap text (NULL when memory is short).
char *command_name(const char *name) {
  size_t n = strlen(name);
  // The worst case is a backslash before each character (2 * n), two quotes and the final 0.
  char *out = (char *)malloc(2 * n + 3);
  if (!out) return 0;
  bool quote = strchr(name, ' ') != 0;
  char *o = out;
  if (quote) *o++ = '"';
  for (const char *p = name; *p; ++p) {
    // Tested before the escapes, so a backslash in the result is always an escape. A name such as
    // C:\my docs\a#1.c comes out as "C:/my docs/a\#1.c", with the quotes because of the blank.
    if (*p == '\\') {
      *o++ = '/';
      continue;
    }
    if (strchr("%#~$*?[", *p)) *o++ = '\\';
    *o++ = *p;
  }
  if (quote) *o++ = '"';
  *o = 0;
  return out;
}

void push_text(const char *text) { push_command_text(text); }

void push_command(const char *verb, const char *name) {
  char *q = command_name(name);
  if (!q) return;
  // The 2 is for the newline and the final 0: "w! " with a.c needs 3 + 3 + 2 = 8 bytes.
  size_t len = strlen(verb) + strlen(q) + 2;
  char *text = (char *)malloc(len);
  if (text) {
    snprintf(text, len, "%s%s\n", verb, q);
    push_text(text);
    free(text);
  }
  free(q);
}

// ---------------------------------------------------------------------------
// File dialogs

// kind 1 open, 2 save; the chosen name, or NULL when cancelled.
const char *file_dialog(HWND owner, int kind) {
  // The result points into this static buffer and lasts until the next call. Open can show two
  // dialogs in a row, which is why save_command copies the first name into pending_save.
  static char name[262];
  // The dialog reads this buffer as its initial file name, so it must be empty, not left from the
  // last call.
  name[0] = 0;
  // Pairs of label and pattern. The list must end with an empty string, which the written \0 and
  // the literal's own final 0 make together.
  static const char filters[] =
      "All Files\0*.*\0Source Files\0*.c;*.cpp;*.cxx\0Header Files\0*.h;*.hpp;*.hxx\0";
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = app.instance;
  ofn.lpstrFilter = filters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  // Save As asks before it writes over a file that exists.
  ofn.Flags = kind == 2 ? OFN_OVERWRITEPROMPT : 0;
  BOOL ok = kind == 1 ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  return ok && name[0] ? name : 0;
}

// ---------------------------------------------------------------------------
// Commands

void deliver(key_code key) { post_command_key(key); }

// Save and Save As: the write goes on the input stack; inside Open the name
// waits for Open's own push. 0 when the dialog was cancelled.
int save_command(bool as) {
  // Save asks for a name only when the buffer has none; Save As asks each time.
  const char *name = as || !file_name[0] ? file_dialog(main_window, 2) : file_name;
  if (!name) return 0;
  if (in_open) {
    snprintf(pending_save, sizeof pending_save, "%s", name);
    return 1;
  }
  // The flush has to come before the push, or it would drop the write as well.
  flush_input();
  push_command("w! ", name);
  deliver(':');
  return 1;
}

void new_lines(void *) {
  enable_scroll_updates(0);
  if (line_count() > 0) {
    // execute_command takes a pointer to non-const text, so this is a local array and not a
    // literal.
    char all[] = "1,$d";
    execute_command(all);
  }
  enable_scroll_updates(1);
  open_buffer(&yank_buffers[YB_NUMBERED], '1');
}

void to_current_line(void *) { cursor_to_current_line(); }

void new_command() {
  if (!save_changes_prompt(main_window)) return;
  guarded_call(new_lines, 0);
  // Cleared after the delete, so that nothing the delete adds to the count makes the new, empty
  // buffer look changed.
  change_count = 0;
  file_name[0] = 0;
  set_title_file("");
  // An empty buffer can have current_line 0; the line passed on is then 1.
  update_line_total(line_count(), current_line ? current_line : 1);
  if (visual()) {
    guarded_call(to_current_line, 0);
    push_console_key(0, QK_WAKE);
  }
}

void open_command() {
  in_open = 1;
  pending_save[0] = 0;
  if (save_changes_prompt(main_window)) {
    const char *name = file_dialog(main_window, 1);
    if (name) {
      flush_input();
      // The pushed text reads in order: the old file's write first.
      char *q = command_name(name);
      char *w = pending_save[0] ? command_name(pending_save) : 0;
      // When a save was asked for but its command name could not be built, nothing is pushed:
      // opening the new file without the write would lose the changes.
      if (q && (!pending_save[0] || w)) {
        size_t len = strlen(q) + (w ? strlen(w) : 0) + 16;
        char *text = (char *)malloc(len);
        if (text) {
          // Saving a.c and opening b.c pushes "w! a.c" and ":e! b.c", each ended by a newline. The
          // first has no colon because the delivered key supplies it; the second must bring its
          // own. The fixed parts and the final 0 take 10 of the 16 spare bytes.
          if (w) snprintf(text, len, "w! %s\n:e! %s\n", w, q);
          else snprintf(text, len, "e! %s\n", q);
          push_text(text);
          free(text);
          deliver(':');
        }
      }
      // Either pointer may be null here, which free accepts.
      free(q);
      free(w);
    }
  }
  // Reached on every way through, a cancelled dialog included; if it stayed set, a later Save
  // would only record its name and push nothing.
  in_open = 0;
  pending_save[0] = 0;
}

void undo_command() {
  flush_input();
  push_text("u\n");
  deliver(':');
}

// (In input mode the dialog's commands wait for input to end, and the
// held line must not be loaded again under it.)
void after_option_dialog() {
  if (visual() && !input_mode) {
    guarded_call(to_current_line, 0);
    push_console_key(0, QK_WAKE);
  }
}

void menu_command(win_message *m) {
  unsigned id = m->wparam & 0xFFFF;
  m->result = 0;
  // Nothing runs while the editor is busy or a command is under way.
  if (!editor_idle()) {
    MessageBeep(MB_OK);
    return;
  }
  switch (id) {
    case ID_NEW: new_command(); break;
    case ID_OPEN: open_command(); break;
    case ID_SAVE: save_command(false); break;
    case ID_SAVEAS: save_command(true); break;
    // Posted, so that Exit takes the same path as the window's close box, after this message is
    // done.
    case ID_EXIT: PostMessageA(main_window, WM_CLOSE, 0, 0); break;
    case ID_PRINT: print_buffer(); break;
    case ID_PRINTSETUP: printer_setup(); break;
    case ID_UNDO: undo_command(); break;
    case ID_CUT: selection_operator('d'); break;
    case ID_COPY: selection_operator('y'); break;
    case ID_PASTE: paste_clipboard(); break;
    case ID_SEARCH: {
      int key = search_dialog('/');
      // An answer of 2 means there is no key to deliver; any other answer is the key that starts
      // the command.
      if (key != 2) deliver(key);
      break;
    }
    case ID_MACROS: macros_dialog(); break;
    case ID_OPT_TEXT:
    case ID_OPT_DOS:
      option_dialog((int)id);
      after_option_dialog();
      break;
    case ID_OPT_SEARCH:
    case ID_OPT_MESSAGES:
    case ID_OPT_FILES: option_dialog((int)id); break;
    case ID_OPT_FONT: font_dialog(); break;
    case ID_OPT_SAVE: options_save(); break;
    case ID_HELP_INDEX: help(help_path, HELP_INDEX, 0); break;
    case ID_HELP_SEARCH:
      // HELP_FORCEFILE first makes WinHelp show the right file, so that the keyword search after
      // it runs there. last_help keeps the second call.
      help(help_path, HELP_FORCEFILE, 0);
      help(help_path, HELP_PARTIALKEY, (ULONG_PTR) "");
      break;
    case ID_HELP_HELP: help("winhelp.hlp", HELP_HELPONHELP, 0); break;
    case ID_ABOUT: about_dialog(main_window); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Closing

void quit_now(void *) { quit_editor(1); }

// The editor quits only after a write it was asked for succeeded and, in
// input mode, after input ended: both go through the input stack, where a
// failing write drops what follows it.
void close_command() {
  if (!editor_idle()) {
    close_pending = 1;
    return;
  }
  // With no changes and no input under way there is nothing to wait for, so the quit runs directly
  // and not through the input stack.
  if (!change_count && !input_mode) {
    guarded_call(quit_now, 0);
    return;
  }
  if (!change_count) {
    flush_input();
    push_text("q\n");
    deliver(':');
    return;
  }
  const char *name = file_name[0] ? file_name : "(Untitled)";
  char text[700];
  snprintf(text, sizeof text, "'%s' has changed.  Save changes?", name);
  int r = MessageBoxA(main_window, text, main_caption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (r == IDCANCEL) return;
  // Done only after the test for Cancel, so cancelling leaves pending input as it was.
  flush_input();
  if (r == IDYES) {
    const char *target = file_name[0] ? file_name : file_dialog(main_window, 2);
    // Cancelling the file dialog cancels the close too; the changes stay marked.
    if (!target) return;
    char *q = command_name(target);
    if (!q) return;
    size_t len = strlen(q) + 16;
    char *t = (char *)malloc(len);
    if (t) {
      // For a.c this is "w! a.c" and then ":q". As in Open, only the second command carries a
      // colon, since the delivered key stands for the first.
      snprintf(t, len, "w! %s\n:q\n", q);
      push_text(t);
      free(t);
      deliver(':');
    }
    free(q);
  } else {
    change_count = 0;
    push_text("q!\n");
    deliver(':');
  }
}

void write_now(void *name) {
  char *q = command_name((const char *)name);
  if (!q) return;
  // The 4 covers "w! " and the final 0. There is no newline because the text goes straight to
  // execute_command and not onto the input stack.
  char *t = (char *)malloc(strlen(q) + 4);
  if (t) {
    sprintf(t, "w! %s", q);
    execute_command(t);
    free(t);
  }
  free(q);
}

void store_now(void *) { store_held_line(); }

// The end of the session cannot wait: the write runs here, and a failing
// one keeps the session from ending.
int end_session_prompt() {
  if (!change_count && !input_mode) return 1;
  // 0 refuses the end of the session: the write below would have to run in the middle of another
  // command.
  if (!editor_idle()) return 0;
  if (!change_count) return 1;
  const char *name = file_name[0] ? file_name : "(Untitled)";
  char text[700];
  snprintf(text, sizeof text, "'%s' has changed.  Save changes?", name);
  int r = MessageBoxA(main_window, text, main_caption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (r == IDCANCEL) return 0;
  // change_count stays set on No. Another program may still refuse the end of the session, and the
  // editor then goes on with its changes marked.
  if (r == IDNO) return 1;
  const char *target = file_name[0] ? file_name : file_dialog(main_window, 2);
  if (!target) return 0;
  static char copy[600];
  // target may point at file_name or at file_dialog's static buffer, so write_now gets a copy that
  // neither can change under it.
  snprintf(copy, sizeof copy, "%s", target);
  // The line being typed is held apart from the buffer, so it is stored first and the write
  // includes it.
  if (input_mode) guarded_call(store_now, 0);
  // guarded_call only tells that no command error ended the write; the count must also have gone
  // to 0 before the session may end.
  return guarded_call(write_now, copy) && change_count == 0;
}

// ---------------------------------------------------------------------------
// Main window messages

void layout(HWND main, int width, int height) {
  int sb = status_bar_height(main), cb = command_line_height();
  int eh = height - sb - cb;
  // The edit window gets what the bars leave, and at least one pixel: a height of 400 with bars of
  // 20 and 24 leaves 356, while a height of 30 would give -14 and becomes 1.
  if (eh < 1) eh = 1;
  status_bar_set_visible(main, 0);
  if (edit_window) {
    if (IsIconic(edit_window)) ShowWindow(edit_window, SW_RESTORE);
    // Moved without a repaint; the invalidation after it asks for one later, without erasing the
    // background.
    MoveWindow(edit_window, 0, 0, width, eh, FALSE);
    InvalidateRect(edit_window, 0, FALSE);
  }
  place_command_line(0, eh, width);
  // Must follow the move, because it reads the rows and columns from the edit window's new size.
  resize_editor();
  status_bar_set_visible(main, 1);
  RECT r = {0, height - sb, width, height};
  InvalidateRect(main, &r, TRUE);
}

void edit_paint(win_message *m);
void edit_killfocus(win_message *m);
void edit_vscroll(win_message *m);
void edit_lbutton(win_message *m);

void main_create(win_message *m) {
  HWND h = m->hwnd;
  // WM_CREATE arrives before create_window returns, so the handle is stored here for code that
  // reads main_window in the meantime.
  main_window = h;
  static const int widths[3] = {14, 8, 80};
  status_bar_create(h, 3, widths);
  create_command_line(app.instance, h);
  LOGFONTA lf;
  read_font_settings(&lf);
  // A height of 0 in the settings means no font was chosen, and a null pointer is passed in its
  // place.
  edit_window = create_console_window("quav", h, 0, 0, 0, 0, lf.lfHeight ? &lf : 0);
  if (!edit_window) {
    notice_box("Cannot create QUAV edit window");
    creation_reported = 1;
    // Answering -1 to WM_CREATE makes Windows destroy the window and fail its creation.
    m->result = -1;
    return;
  }
  RECT er;
  GetWindowRect(edit_window, &er);
  edit_initial.cx = er.right - er.left;
  edit_initial.cy = er.bottom - er.top;
  m_binmode(stdin, 1);
  for (int fd = 0; fd < 3; ++fd) console_map_fd(fd, edit_window);
  // set_handler answers the handler it replaces. Paint, focus loss and button down keep theirs
  // because the new handlers still call the console's; the others replace the console's handling
  // altogether.
  console_paint_handler = set_handler(edit_window, WM_PAINT, edit_paint);
  console_killfocus_handler = set_handler(edit_window, WM_KILLFOCUS, edit_killfocus);
  set_handler(edit_window, WM_VSCROLL, edit_vscroll);
  console_lbutton_handler = set_handler(edit_window, WM_LBUTTONDOWN, edit_lbutton);
  set_handler(edit_window, WM_LBUTTONUP, edit_lbuttonup);
  set_handler(edit_window, WM_MOUSEMOVE, edit_mousemove);
  set_handler(edit_window, WM_TIMER, edit_timer);
  set_pane(0, "", 1);
  set_pane(1, "Command", 0);
  SetFocus(edit_window);
}

void main_destroy(win_message *m) {
  // HELP_QUIT tells WinHelp that this program is done with it, so that it can close when no other
  // program needs it.
  WinHelpA(m->hwnd, "quav.hlp", HELP_QUIT, 0);
  status_bar_free(m->hwnd);
  free_printer_setup();
  destroy_command_line();
  free_row_maps();
  list_free(search_history);
  list_free(replace_history);
  // Cleared after the lists are freed, so that neither pointer is left on freed memory.
  search_history = replace_history = 0;
  release_edit_font();
  edit_window = 0;
  if (main_window == m->hwnd) main_window = 0;
}

void main_parentnotify(win_message *m) { m->result = 0; }
void main_close(win_message *) { close_command(); }

void main_activate(win_message *m) {
  // The low word holds the activation state; the high word only tells whether the window is
  // minimised.
  active = (m->wparam & 0xFFFF) != WA_INACTIVE;
  if (!active) {
    focus_saved = GetFocus();
  } else if (focus_saved && IsWindow(focus_saved)) {
    SetFocus(focus_saved);
  }
}

void main_setfocus(win_message *) {
  if (edit_window) SetFocus(edit_window);
}

void main_size(win_message *m) {
  // A minimised window has a client area of 0 by 0. Skipping it keeps that size out of the
  // settings and out of the editor's rows and columns.
  if (m->wparam != SIZE_RESTORED && m->wparam != SIZE_MAXIMIZED) return;
  RECT r;
  GetWindowRect(m->hwnd, &r);
  write_window_settings(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // The client width is in the low word and the height in the high one: 0x01900280 is 640 wide and
  // 400 high.
  layout(m->hwnd, (int)(m->lparam & 0xFFFF), (int)(m->lparam >> 16));
}

void main_initmenupopup(win_message *m) {
  // The low word is the popup's position and the high word is set for the system menu, so only the
  // first popup of the menu bar goes on.
  if ((m->lparam & 0xFFFF) != 0 || (m->lparam >> 16)) return;
  HMENU menu = (HMENU)m->wparam;
  bool changed = change_count != 0, named = file_name[0] != 0;
  // New is greyed only when the buffer has neither changes nor a name, as there is then nothing to
  // clear away.
  EnableMenuItem(menu, ID_NEW, MF_BYCOMMAND | (changed || named ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, ID_SAVE, MF_BYCOMMAND | (changed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, ID_SAVEAS, MF_BYCOMMAND | (changed || named ? MF_ENABLED : MF_GRAYED));
}

void main_paint(win_message *m) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m->hwnd, &ps);
  status_bar_paint(m->hwnd, dc);
  EndPaint(m->hwnd, &ps);
}

void main_setcursor(win_message *m) {
  unsigned hit = m->lparam & 0xFFFF;
  if (is_busy()) {
    SetCursor(LoadCursorA(0, IDC_WAIT));
    m->result = 1;
  } else if ((hit >= HTCAPTION && hit <= HTMENU) || hit == HTREDUCE || hit == HTZOOM) {
    SetCursor(LoadCursorA(0, IDC_ARROW));
    m->result = 1;
  } else {
    m->result = (int32_t)DefWindowProcA(m->hwnd, WM_SETCURSOR, m->wparam, m->lparam);
  }
}

void main_queryendsession(win_message *m) { m->result = end_session_prompt(); }

void main_endsession(win_message *m) {
  // wparam is 0 when the session goes on after all, for instance because another program refused,
  // and the editor must then stay open.
  if (m->wparam) guarded_call(quit_now, 0);
}

void main_window_handlers(HWND h) {
  set_handler(h, WM_CREATE, main_create);
  set_handler(h, WM_DESTROY, main_destroy);
  set_handler(h, WM_PARENTNOTIFY, main_parentnotify);
  set_handler(h, WM_CLOSE, main_close);
  set_handler(h, WM_ACTIVATE, main_activate);
  set_handler(h, WM_SETFOCUS, main_setfocus);
  set_handler(h, WM_SIZE, main_size);
  set_handler(h, WM_COMMAND, menu_command);
  set_handler(h, WM_INITMENUPOPUP, main_initmenupopup);
  set_handler(h, WM_PAINT, main_paint);
  set_handler(h, WM_SETCURSOR, main_setcursor);
  set_handler(h, WM_QUERYENDSESSION, main_queryendsession);
  set_handler(h, WM_ENDSESSION, main_endsession);
}

// ---------------------------------------------------------------------------
// Edit window messages the main window adds

void repaint_now(void *) {
  repaint_screen();
  place_cursor();
  wrefresh(stdscr);
}

void edit_paint(win_message *m) {
  if (visual() && curses_running()) {
    PAINTSTRUCT ps;
    // These two draw nothing but mark the window as painted; without them Windows would send
    // WM_PAINT again and again. The drawing itself is done by curses in repaint_now.
    BeginPaint(m->hwnd, &ps);
    EndPaint(m->hwnd, &ps);
    guarded_call(repaint_now, 0);
    console_flush_display(console_of(m->hwnd));
    m->result = 0;
    return;
  }
  if (console_paint_handler) console_paint_handler(m);
}

void edit_killfocus(win_message *m) {
  if (console_killfocus_handler) console_killfocus_handler(m);
  // When the focus goes to another part of the main window, an ESC (27) ends input mode. When the
  // whole window is deactivated, main_activate has already cleared active, so switching to another
  // program leaves input mode on.
  if (active && visual() && input_mode) push_console_key(cur_term ? cur_term->infd : 0, 27);
}

struct scroll_request {
  unsigned code;
  int thumb;
};

void scroll_now(void *p) {
  const scroll_request *r = (const scroll_request *)p;
  cursor_pair c = 0;
  switch (r->code) {
    case SB_LINEUP: c = scroll_command(25, 1); break;
    case SB_LINEDOWN: c = scroll_command(5, 1); break;
    case SB_PAGEUP: c = scroll_command(2, 1); break;
    case SB_PAGEDOWN: c = scroll_command(6, 1); break;
    case SB_TOP: c = goto_line_command('G', 1); break;
    case SB_BOTTOM: c = goto_line_command('G', (int)line_count()); break;
    case SB_ENDSCROLL: c = goto_line_command('G', (int)visual_state.bottom_line); break;
    // A thumb position is in scroll units, not lines, and has to be converted before it can serve
    // as a line number.
    default: c = goto_line_command('G', scroll_units_to_line(r->thumb)); break;
  }
  // The column travels in the upper 32 bits of the pair. Both fields are set before
  // visual_refresh, which loads the line that cursor_line names and places the cursor in it.
  visual_state.cursor_line = cursor_line_of(c);
  visual_state.cursor_column = (uint32_t)(c >> 32);
  visual_refresh();
}

void edit_vscroll(win_message *m) {
  m->result = 0;
  // Scrolling moves the cursor to another line, so it is ignored during input, in line mode and
  // while a command runs.
  if (!visual() || input_mode || !editor_idle()) return;
  scroll_request r = {m->wparam & 0xFFFF, (int)(m->wparam >> 16)};
  if (r.code == SB_THUMBPOSITION || r.code == SB_THUMBTRACK) r.thumb = (int)(m->wparam >> 16);
  guarded_call(scroll_now, &r);
}

void edit_lbutton(win_message *m) {
  if (!visual() || !editor_idle()) {
    // The console's own handler is not called here, so the click has to give the window the focus
    // itself.
    SetFocus(m->hwnd);
    return;
  }
  edit_lbuttondown(m, console_lbutton_handler);
}

// While the edit window is disabled (the editor is busy) the keyboard's
// ^C and Ctrl-Break still interrupt: they reach the active window or the
// disabled one, and are taken here as the console's ^C would be.
int main_key_filter(MSG *m) {
  // With the edit window enabled ^C is an ordinary key for the editor, so the filter lets
  // everything pass.
  if (!main_window || !edit_window || IsWindowEnabled(edit_window)) return 0;
  if (m->hwnd != main_window && !IsChild(main_window, m->hwnd)) return 0;
  bool key = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
  bool ch = m->message == WM_CHAR || m->message == WM_SYSCHAR;
  // VK_CANCEL is Ctrl-Break. For ^C both forms count: the C key while Ctrl is down (the high bit
  // of GetKeyState), and the character 3.
  if ((key && (m->wParam == VK_CANCEL || (m->wParam == 'C' && (GetKeyState(VK_CONTROL) & 0x8000)))) ||
      (ch && m->wParam == 3)) {
    pending_signal = SIGINT;
    return 1;
  }
  return 0;
}

// The bars follow the edit window's display updates.
void main_display_flush() {
  if (!main_window) return;
  status_bar_flush(main_window);
  scroll_bar_flush();
}

}  // namespace

// ---------------------------------------------------------------------------
// Interfaces

HWND create_main_window(void) {
  run_loop_at_exit = 0;
  // The hooks are set before there is a window, so each of them tests main_window before it does
  // anything.
  key_wait_hook = editor_became_idle;
  display_extra_hook = main_display_flush;
  pump_filter = main_key_filter;
  // ^Z minimises whether or not curses runs.
  signal(SIGTSTP, minimize_main_window);
  {
    char dir[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(0, dir, MAX_PATH);
    // The result is terminated by hand because a path that was cut may not be. A failed call gives
    // 0, which leaves dir empty and the help file without a directory.
    dir[n < MAX_PATH ? n : MAX_PATH] = 0;
    char *slash = strrchr(dir, '\\');
    // Cutting after the last backslash keeps the directory: C:\quavw\quavw.exe gives
    // C:\quavw\quavw.hlp.
    if (slash) slash[1] = 0;
    else dir[0] = 0;
    snprintf(help_path, sizeof help_path, "%squavw.hlp", dir);
  }
  copy_instance_settings();
  // Registered before the main window is created, because its WM_CREATE handler already builds the
  // command line.
  if (!register_edit_class(app.instance) || !register_combo_class(app.instance)) {
    notice_box("Cannot register window class");
    return 0;
  }
  search_history = list_make(compare_strings);
  replace_history = list_make(compare_strings);
  window_spec create = window_template;
  read_window_settings(&create.x, &create.y, &create.width, &create.height);
  default_size = create.width == CW_USEDEFAULT;
  char caption[65];
  if (LoadStringA(app.instance, 0, caption, sizeof caption) <= 0) snprintf(caption, sizeof caption, "%s", main_caption);
  static window_init init = {main_window_handlers, 0};
  create.param = &init;
  create.instance = app.instance;
  create.style = WS_OVERLAPPEDWINDOW;
  create.title = caption;
  create.menu = LoadMenuA(app.instance, "QUAVW");
  HWND h = create_window(&create, 0, app.show);
  if (!h || !IsWindow(h)) {
    if (!creation_reported) notice_box("Cannot create window");
    // main_create may have stored the handle before the creation failed.
    main_window = 0;
    return 0;
  }
  main_window = h;
  // Without a size of its own the window takes the edit window's rows and
  // columns (LINES and COLUMNS, or 25 x 80) with the two bars.
  if (default_size && edit_window && !IsIconic(h)) {
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    // What frame, caption and menu add around the client area. With an outer size of 656 by 459
    // and a client area of 640 by 400 that is 16 and 59; an edit window of 640 by 400 with bars of
    // 20 and 24 then needs 656 by 503.
    int extra_w = (wr.right - wr.left) - cr.right, extra_h = (wr.bottom - wr.top) - cr.bottom;
    int w = edit_initial.cx + extra_w;
    int hh = edit_initial.cy + status_bar_height(h) + command_line_height() + extra_h;
    SetWindowPos(h, 0, 0, 0, w, hh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  enable_menus(0);
  InvalidateRect(h, 0, TRUE);
  UpdateWindow(h);
  return h;
}

void enable_menus(int on) {
  if (!main_window) return;
  HMENU menu = GetMenu(main_window);
  int n = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < n; ++i) EnableMenuItem(menu, (UINT)i, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  // EnableMenuItem changes the state of a menu bar entry but does not redraw the bar.
  if (menu) DrawMenuBar(main_window);
  enable_command_line(on);
  if (on && edit_window) SetFocus(edit_window);
}

int save_changes_prompt(HWND hwnd) {
  if (!change_count && !input_mode) return 1;
  const char *name = file_name[0] ? file_name : "(Untitled)";
  char text[700];
  snprintf(text, sizeof text, "'%s' has changed.  Save changes?", name);
  int r = MessageBoxA(hwnd, text, main_caption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (r == IDCANCEL) return 0;
  // A 1 here means that a name is known and the write is queued, or noted for Open; it has not run
  // yet.
  if (r == IDYES) return save_command(false) ? 1 : 0;
  change_count = 0;
  return 1;
}

void destroy_editor_windows(void) {
  HWND m = main_window;
  // Either window may already be gone, so each handle is tested before it is destroyed.
  if (edit_window && IsWindow(edit_window)) DestroyWindow(edit_window);
  edit_window = 0;
  if (m && IsWindow(m)) DestroyWindow(m);
  main_window = 0;
}

// The editor came back to a key wait: a close deferred while it was busy
// runs now.
void editor_became_idle(void) {
  if (close_pending && main_window && !is_busy()) {
    // Cleared before the post, so one deferred close gives one WM_CLOSE. If the editor is busy
    // again when it arrives, close_command sets the flag anew.
    close_pending = 0;
    PostMessageA(main_window, WM_CLOSE, 0, 0);
  }
}

const char *last_help_call(void) { return last_help; }
