// The editor's main window: what its source files share.
#ifndef QUAVW_MAIN_INT_H
#define QUAVW_MAIN_INT_H
#include <quavw/curses.h>
#include <setjmp.h>

enum { PANE_TEXT = 2048 };

extern "C" {
extern HWND edit_window;
extern const char main_caption[];   // "Quav for Windows"
extern const char box_caption[];    // "QUAV for Windows"
extern char pane_text[3][PANE_TEXT];
extern int command_mode_shown;
extern uint8_t user_maps[3][MAP_SLOTS];
extern int scroll_step;
extern int scroll_updates;

// Runs fn(arg) under a jump context of its own, error_jump put back after:
// 1 when it completed, 0 when a command error ended it.
int guarded_call(void (*fn)(void *), void *arg);

// Pane texts: kept, and drawn when the status bar shows.
void set_pane(int pane, const char *text, int centred);
void show_pane(int pane, int centred);
// The edit window's pointer for a mode key (0: back to the I-beam).
void set_edit_pointer(key_code key);
int scroll_units_to_line(int n);
}

#endif
