// Console window internals shared by its source files.
#ifndef QUAVW_CONSOLE_INT_H
#define QUAVW_CONSOLE_INT_H
#include <quavw/console.h>

// Stored in the ring for a VEOF: ends a line without giving a byte.
const key_code EOF_MARK = 0x40000004;

void console_char(console_window *w, key_code v);
void console_keydown(console_window *w, unsigned vk);
int console_ring_count(console_window *w);
void console_hook_register(HWND hwnd);
extern int caret_output_fd;

#endif
