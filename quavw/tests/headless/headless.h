// The headless front end's own parts: the terminal model and its log.
#ifndef QUAVT_HEADLESS_H
#define QUAVT_HEADLESS_H
#include <quavw/front.h>

// The terminal model: a LINES x COLUMNS grid with 4.102's output rules, a
// key ring with the canonical line discipline, fed from the key file.
struct term_settings {
  bool canonical, echo, isig, icrnl;
};
extern int model_on;           // QUAVT_KEYS given: descriptors 0-2 are the model
extern int term_rows, term_cols;
extern int term_row, term_col; // the cursor
extern unsigned char *term_grid;
extern struct term_settings term_mode;

void term_init(void);
void term_output(const char *buf, int n);
void term_move(int row, int col);
key_code term_read_key(void);  // a key without the line discipline's line wait
int term_push_key(key_code key);
void term_set_mode(const struct term_settings *mode);
void term_dump(void);
void real_write(int fd, const char *text, int n);

// The log of what a window would show beside the text: title, panes, busy
// state, beeps and the caret.
void log_event(const char *format, ...);
void curses_init_model(void);
#endif
