// The Edit menu's Cut, Copy and Paste: the editor's own d and y operators
// over the mouse selection, the buffer they fill copied to the clipboard as
// text (CR LF line ends), and clipboard text made the unnamed buffer for the
// editor's p command.
#include <stdlib.h>
#include <string.h>
#include "select_int.h"

namespace {

enum { ID_CUT = 514, ID_COPY = 515, ID_PASTE = 516 };

char line_buf[2048];
// The clipboard text being cut into lines: a system block, as it may be
// larger than the whole of the C heap.
char *pasted;
int reposts;

bool visual() { return screen_mode != SM_LINE; }

void memory_error() {
  char none[1] = "";
  command_error("1907##Insufficient memory@%s", none);
}

void take_cursor(cursor_pair c) {
  visual_state.cursor_line = cursor_line_of(c);
  visual_state.cursor_column = (uint32_t)(c >> 32);
}

// In input mode the command comes back once input has ended: an ESC ends
// it, and the command is posted again (a few times at most).
bool defer_for_input(unsigned id) {
  if (!input_mode) {
    reposts = 0;
    return false;
  }
  if (reposts == 0) push_console_key(cur_term ? cur_term->infd : 0, 27);
  if (++reposts <= 20) PostMessageA(main_window, WM_COMMAND, id, 0);
  else reposts = 0;
  return true;
}

struct op_request {
  int op;
  yank_buffer *buffer;
  int name;
};

void operator_now(void *p) {
  op_request *r = (op_request *)p;
  cursor_pair c = operator_command(r->op, 1, r->buffer, r->name);
  take_cursor(c);
  if (visual()) visual_refresh();
  buffer_to_clipboard(r->buffer);
}

void paste_now(void *) {
  if (!clipboard_to_buffer()) return;
  cursor_pair c = mode_command('p', 1);
  take_cursor(c);
  if (visual()) visual_refresh();
}

// What follows every clipboard command, whether or not it completed.
void command_done(bool completed) {
  if (!completed) {
    select_line_table(0);
    end_selection_drag();
    if (is_busy()) set_busy(0);
  }
  drop_selection();
  enable_scroll_updates(1);
  if (curses_ready()) {
    place_cursor();
    wrefresh(stdscr);
  }
}

void clipboard_warning(HGLOBAL block) {
  if (block) GlobalFree(block);
  warning_box("Can not use the clipboard");
}

}  // namespace

const char *next_clipboard_line(char *dst, const char *src) {
  int n = 0;
  while (*src && *src != '\r' && *src != '\n' && n < 2047) dst[n++] = *src++;
  dst[n] = 0;
  if (*src == '\r') {
    ++src;
    if (*src == '\n') ++src;
    return *src ? src : 0;
  }
  if (*src == '\n') {
    ++src;
    return *src ? src : 0;
  }
  return n == 2047 && *src ? src : 0;
}

void buffer_to_clipboard(yank_buffer *b) {
  if (!b || !b->lines || b->count == 0) return;
  SIZE_T size = 4096, used = 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) memory_error();
  char *text = (char *)GlobalLock(block);
  set_busy(1);
  for (uint32_t i = 1; i <= b->count && text; ++i) {
    select_line_table(b->lines);
    get_line(i, line_buf);
    select_line_table(0);
    size_t len = strlen(line_buf);
    if (used + len + 3 > size) {
      SIZE_T want = size;
      while (used + len + 3 > want) want *= 2;
      GlobalUnlock(block);
      HGLOBAL bigger = GlobalReAlloc(block, want, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!bigger) {
        set_busy(0);
        GlobalFree(block);
        memory_error();
      }
      block = bigger;
      size = want;
      text = (char *)GlobalLock(block);
    }
    if (!text) break;
    memcpy(text + used, line_buf, len);
    used += len;
    text[used++] = '\r';
    text[used++] = '\n';
    text[used] = 0;
  }
  set_busy(0);
  if (!text) {
    GlobalFree(block);
    memory_error();
  }
  GlobalUnlock(block);
  if (!OpenClipboard(main_window)) {
    clipboard_warning(block);
    return;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, block)) {
    CloseClipboard();
    clipboard_warning(block);
    return;
  }
  CloseClipboard();
}

namespace {
void free_pasted() {
  if (pasted) GlobalFree((HGLOBAL)pasted);
  pasted = 0;
}
}  // namespace

int clipboard_to_buffer(void) {
  free_pasted();
  if (!OpenClipboard(main_window)) return 0;
  HANDLE h = GetClipboardData(CF_TEXT);
  const char *src = h ? (const char *)GlobalLock(h) : 0;
  if (!src) {
    CloseClipboard();
    return 0;
  }
  size_t n = strnlen(src, GlobalSize(h));
  pasted = (char *)GlobalAlloc(0 /* fixed */, n + 1);
  if (pasted) {
    memcpy(pasted, src, n);
    pasted[n] = 0;
  }
  GlobalUnlock(h);
  CloseClipboard();
  if (!pasted) memory_error();
  if (n == 0) return 0;
  shift_numbered_buffers();
  yank_buffer *b = open_buffer(&yank_buffers[YB_UNNAMED], '0');
  if (!b) memory_error();
  const char *p = pasted;
  set_busy(1);
  do {
    p = next_clipboard_line(line_buf, p);
    buffer_append_line(b, line_buf);
  } while (p);
  set_busy(0);
  free_pasted();
  uint32_t last = line_count();
  b->whole = visual_state.cursor_line >= last ? 1 : 0;
  return 1;
}

void selection_operator(int op) {
  if (defer_for_input(op == 'd' ? ID_CUT : ID_COPY)) return;
  int32_t a[2];
  if (!visual() || !curses_ready() || !selection_anchor(a) ||
      ((uint32_t)a[0] == visual_state.cursor_line &&
       (visual_state.held_line == visual_state.cursor_line
            ? a[1] == (int32_t)(held_cursor - visual_state.held_text)
            : (uint32_t)a[1] == (visual_state.cursor_column & 0xFFFF)))) {
    // Without a selection the operator would wait for a motion.
    MessageBeep(MB_OK);
    return;
  }
  clear_message_pane();
  motion_kind = 1;
  enable_scroll_updates(0);
  op_request r = {op, 0, 0};
  if (selection_same_line()) r.buffer = &yank_buffers[YB_UNNAMED], r.name = '0';
  else r.buffer = &yank_buffers[YB_NUMBERED], r.name = '1';
  command_done(guarded_call(operator_now, &r) != 0);
}

void paste_clipboard(void) {
  if (defer_for_input(ID_PASTE)) return;
  if (!visual() || !curses_ready()) {
    MessageBeep(MB_OK);
    return;
  }
  clear_message_pane();
  motion_kind = 0;
  enable_scroll_updates(0);
  command_done(guarded_call(paste_now, 0) != 0);
}
