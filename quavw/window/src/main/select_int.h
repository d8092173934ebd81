// Mouse selection, clipboard and printing: what their source files share.
#ifndef QUAVW_SELECT_INT_H
#define QUAVW_SELECT_INT_H
#include "main_int.h"

extern "C" {
void mouse_to_cursor(void);
void selection_start(void);
// The drag ends as a button release ends it.
void end_selection_drag(void);
// The selection forgotten, without a redraw.
void drop_selection(void);
// 1 when the selection's anchor and the cursor lie on one line.
int selection_same_line(void);
// "ANCHOR-LINE ANCHOR-COL END-LINE END-COL DRAGGING TIMER CURSOR-LINE CURSOR-COL"
void selection_report(char *buf, unsigned size);
// The next line of a clipboard text into dst (2048 bytes): the rest after
// its line end, or NULL at the end of the text.
const char *next_clipboard_line(char *dst, const char *src);
// What the last print did, for the test hook.
void print_report(char *buf, unsigned size);
}

#endif
