// The test hook: with ZEB_TEST_HOOK=1 in the environment a console window
// answers the registered message "ZEB_TEST_QUERY" (wParam: the asking
// window) with a WM_COPYDATA of its state as text lines. Without it nothing
// is registered and the message goes to the default handling.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "console_int.h"

// Gathers a console window's state as text in one allocated buffer and hands it to the window that
// asked. The registration ties the message to query, which appends line after line through
// text_buf and then sends the whole. SendMessageA returns only after the receiver has handled the
// data, so the buffer can be freed right after it.
extern int ctl3d_loaded(void);

namespace {

const uint32_t HOOK_REPLY = 0x5A455451;  // "ZETQ"

struct text_buf {
  char *p;
  unsigned len, size;
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  // The backslash itself becomes \x5c, so a backslash in the output starts an escape, and a
  // control byte such as 0x0A cannot break the line structure.
  void add_escaped(const char *s, int n) {
    for (int i = 0; i < n; ++i) {
      unsigned char c = (unsigned char)s[i];
      if (c < 0x20 || c == 0x7F || c == '\\' || c >= 0x80) add("\\x%02x", c);
      else add("%c", c);
    }
  }
};

void text_buf::add(const char *fmt, ...) {
  if (len >= size) return;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(p + len, size - len, fmt, ap);
  va_end(ap);
  // vsnprintf returns the length it wanted, not what fitted. With size 10, len 6 and n 8, len
  // stops at 9, on the terminating zero.
  if (n > 0) len = len + (unsigned)n < size ? len + (unsigned)n : size - 1;
}

void query(win_message *m) {
  console_window *w = console_of(m->hwnd);
  HWND reply = (HWND)m->wparam;
  if (!w || !IsWindow(reply)) return;
  // A cell takes up to four bytes as an escape plus one for a single-digit attribute; 32 per row
  // covers the labels.
  unsigned size = (unsigned)w->rows * ((unsigned)w->cols * 5 + 32) + 65536;
  text_buf t = {(char *)malloc(size), 0, size};
  if (!t.p) return;
  t.p[0] = 0;
  const termios &s = w->settings;
  t.add("rows %d\ncols %d\ncursor %d %d\ncell %d %d\nmax %d %d\ntop %d\nring %d\n", w->rows, w->cols,
        w->cursor_row, w->cursor_column, w->cell_width, w->cell_height, w->max_rows, w->max_cols, w->top_index,
        console_ring_count(w));
  t.add("caret %d %d %d %d\ninput_column %d\nstandout %d\nfocus %d\nctl3d %d\n", w->caret_made, w->caret_percent,
        w->caret_height, w->caret_hidden, w->input_column, w->standout, GetFocus() == w->hwnd, ctl3d_loaded());
  t.add("termios %x %x %x %x", s.c_iflag, s.c_oflag, s.c_cflag, s.c_lflag);
  for (int i = 0; i < NCCS; ++i) t.add(" %d", s.c_cc[i]);
  t.add("\nfont %s %ld\n", w->logfont.lfFaceName, (long)w->logfont.lfHeight);
  for (int r = 0; r < w->rows; ++r) {
    t.add("row %d ", r);
    t.add_escaped(console_row(w, r), w->cols);
    t.add("\nattr %d ", r);
    const uint8_t *a = console_row_attrs(w, r);
    for (int c = 0; c < w->cols; ++c) t.add("%d", a[c]);
    t.add("\n");
  }
  if (test_hook_extra) test_hook_extra(t.p + t.len, t.size - t.len);
  // The extra hook writes straight into the buffer, so len is measured again.
  t.len += (unsigned)strlen(t.p + t.len);
  COPYDATASTRUCT cds = {HOOK_REPLY, t.len, t.p};
  SendMessageA(reply, WM_COPYDATA, (WPARAM)m->hwnd, (LPARAM)&cds);
  free(t.p);
  m->result = 1;
}

}  // namespace

void console_hook_register(HWND hwnd) {
  const char *on = getenv("ZEB_TEST_HOOK");
  if (on && strcmp(on, "1") == 0) register_message(hwnd, "ZEB_TEST_QUERY", query);
}
