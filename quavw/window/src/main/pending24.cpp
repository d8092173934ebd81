// Menu commands whose dialogs are not built yet: each beeps.
#include "main_int.h"

int search_dialog(int) {
  MessageBeep(MB_OK);
  return 2;
}
void macros_dialog(void) { MessageBeep(MB_OK); }
void option_dialog(int) { MessageBeep(MB_OK); }
void font_dialog(void) { MessageBeep(MB_OK); }
void options_save(void) { MessageBeep(MB_OK); }
