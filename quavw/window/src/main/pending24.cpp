// Menu commands whose clipboard and printing are not built yet:
// each beeps.
#include "main_int.h"

void print_buffer(void) { MessageBeep(MB_OK); }
void printer_setup(void) { MessageBeep(MB_OK); }
void free_printer_setup(void) {}
void selection_operator(int) { MessageBeep(MB_OK); }
void paste_clipboard(void) { MessageBeep(MB_OK); }
void edit_lbuttondown(win_message *m, msg_handler) { SetFocus(m->hwnd); }
void edit_lbuttonup(win_message *) {}
void edit_mousemove(win_message *) {}
void edit_timer(win_message *) {}
