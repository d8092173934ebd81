// What the dialogs and Options/Save share: texts of controls, the escapes
// under which values and maps are read back, and the commands a dialog
// issues once it has closed.
#ifndef QUAVW_DLGCOMMON_H
#define QUAVW_DLGCOMMON_H
#include "main_int.h"

extern "C" {
// A control's whole text as a heap copy ("" when it has none; NULL when
// memory is short).
char *control_text(HWND dialog, int id);
// A set value as the set command reads it back: "\" before each
// backslash, blank, tab and "|". A heap text, NULL when memory is short.
char *escape_set_value(const char *text);
// A map side as the map command reads it back: ^V before each ^V, CR and
// LF, and before blanks and tabs everywhere (lhs) or only leading ones
// (rhs). A heap text, NULL when memory is short.
char *escape_map_text(const char *text, int lhs);
// A map entry's left side as the list and the start file show it: the
// key (a named key as "#" and its name) and the rest. A heap text.
char *map_left_side(const map_entry *e);

// The set commands (words after "set") of a dialog that has closed: each
// runs under the guard, in order, up to the first that fails; in input
// mode they go as one command line for the editor to run once input has
// ended. Answers 1 when all ran (or were queued).
int issue_sets(char **words, int n);
// One map command (kind 0 map, 1 map!, 2 abbreviate) on "lhs rhs", run at
// once under the guard, also in input mode.
int issue_map(int kind, const char *text);
// fn(arg) under the guard; in input mode a command error leaves input on.
int guarded_in_input(void (*fn)(void *), void *arg);
// What the last dialog issued, for the test hook.
const char *dialog_issued(void);
void dialog_issued_reset(void);
void note_issued(const char *prefix, const char *text);

// Dialogs open now: a command that would open another while one is open
// (posted to the main window meanwhile) only beeps.
extern int dialogs_open;
}

struct dialog_guard {
  bool refused;
  dialog_guard() : refused(dialogs_open > 0) {
    if (refused) MessageBeep(MB_OK);
    else ++dialogs_open;
  }
  ~dialog_guard() {
    if (!refused) --dialogs_open;
  }
};

#endif
