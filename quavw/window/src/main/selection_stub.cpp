// Mouse selection: none yet.
#include "main_int.h"

// Answers that no selection exists and ignores the drawing and clearing calls, keeping no state.
int selection_range(void) { return 0; }
int selection_anchor(int32_t *) { return 0; }
void selection_start_line(int32_t) {}
void selection_next_cell(void) {}
void selection_attr(chtype) {}
void selection_end_line(void) {}
void clear_selection(key_code) {}
