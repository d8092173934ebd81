// The terminal model of the headless front end. With QUAVT_KEYS naming a
// key file, descriptors 0-2 become a console: a grid of cells written with
// a console window's output rules and read through its line discipline,
// with keys typed from the file one at a time whenever the editor waits
// for one. Without it the descriptors stay what they are and only curses
// draws into a grid nobody reads.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/slots.h>
#include <zeb/win32.h>
#include "headless.h"

int model_on;
int term_rows = 25, term_cols = 80;
int term_row, term_col;
unsigned char *term_grid;
struct term_settings term_mode = {true, true, true, true};

namespace {

HANDLE real_handles[3];
// The column where the line being typed begins. Backspace and the line kill go no further left
// than this.
int input_column;
// One slot stays unused so that equal indexes mean empty: the ring holds 254 keys.
key_code ring[255];
int ring_read, ring_write;
bool line_wait;

// The key file's text, read whole; keys are taken from it one at a time.
const key_code DUMP = -1000;
char *key_text;
size_t key_len, key_pos;
bool out_of_keys;

int env_size(const char *name, int fallback) {
  const char *v = getenv(name);
  if (!v || !*v) return fallback;
  int n = atoi(v);
  // Anything outside 1 to 500 gives the fallback. The upper bound also keeps a full row with its
  // line end inside term_dump's 520-byte buffer.
  return n >= 1 && n <= 500 ? n : fallback;
}

struct named_key {
  const char *name;
  key_code code;
};
// Names must be in lower case here, since iequal folds only the file's text.
const named_key key_names[] = {
    {"esc", 27},          {"cr", 13},          {"nl", 10},          {"tab", 9},
    {"bs", 8},            {"space", ' '},      {"lt", '<'},         {"nul", 0},
    {"del", 127},         {"up", 0x100026},    {"down", 0x100028},  {"left", 0x100025},
    {"right", 0x100027},  {"pageup", 0x100021}, {"pagedown", 0x100022}, {"home", 0x100024},
    {"end", 0x100023},    {"insert", 0x10002D}, {"delete", 0x10002E}, {"backspace", 0x100008},
    {"clear", 0x10000C},  {"cancel", 0x100003}, {"wake", 128},
};

bool iequal(const char *a, size_t n, const char *b) {
  if (strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    if (c != b[i]) return false;
  }
  return true;
}

// One "<...>" name; -2 when it is not a key name (then "<" is a character).
key_code key_of(const char *s, size_t n) {
  if (iequal(s, n, "dump")) return DUMP;
  for (const named_key &k : key_names)
    if (iequal(s, n, k.name)) return k.code;
  if (n == 3 && (s[0] == 'C' || s[0] == 'c') && s[1] == '-') {
    int c = s[2];
    if (c >= 'a' && c <= 'z') c -= 32;
    // The character's distance from @ is the control code: C-a gives 1, C-[ gives 27 and C-@ gives
    // 0.
    if (c >= '@' && c <= '_') return c - '@';
    if (c == '?') return 127;
  }
  if (n == 3 && (s[0] == 'A' || s[0] == 'a') && s[1] == '-') {
    int c = s[2];
    if (c >= 'A' && c <= 'Z') c += 32;
    return 0x140000 | c;
  }
  if (n >= 2 && (s[0] == 'F' || s[0] == 'f')) {
    // s is not terminated at n; the > that follows it stops atoi. F1 is 0x100070 and F12 is
    // 0x10007B, while F1x fails the digit test.
    int f = atoi(s + 1);
    bool digits = true;
    for (size_t i = 1; i < n; ++i) digits = digits && s[i] >= '0' && s[i] <= '9';
    if (digits && f >= 1 && f <= 24) return 0x100070 + f - 1;
  }
  if (n > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    char buf[16];
    if (n < sizeof buf) {
      memcpy(buf, s, n);
      buf[n] = 0;
      unsigned long v = strtoul(buf, 0, 16);
      return v <= 0x7FFFFFFFul ? (key_code)v : -2;
    }
  }
  return -2;
}

void load_keys(const char *path) {
  FILE *fp = fopen(path, "rb");
  const char *msg = 0;
  if (!fp) msg = "quavt: cannot open the key file\r\n";
  size_t cap = 4096;
  key_text = fp ? (char *)malloc(cap) : 0;
  if (fp && !key_text) msg = "quavt: no memory for the key file\r\n";
  int c;
  while (!msg && (c = getc(fp)) != EOF) {
    if (key_len + 1 >= cap) {
      char *t = (char *)realloc(key_text, cap * 2);
      if (!t) {
        msg = "quavt: no memory for the key file\r\n";
        break;
      }
      key_text = t;
      cap *= 2;
    }
    key_text[key_len++] = (char)c;
  }
  if (fp) fclose(fp);
  if (msg) {
    // Descriptor 2 already belongs to the model by now, so the message goes out through the saved
    // handle.
    real_write(2, msg, (int)strlen(msg));
    exit(2);
  }
}

// The next key of the file, or -2 at its end: a character, or a "<...>"
// name (a "<" that starts no name is itself).
key_code next_file_key() {
  while (key_pos < key_len) {
    unsigned char ch = (unsigned char)key_text[key_pos++];
    // Line ends only lay out the key file; Return has to be written by its key name, cr.
    if (ch == '\n' || ch == '\r') continue;
    if (ch == '<') {
      const char *e = (const char *)memchr(key_text + key_pos, '>', key_len - key_pos);
      if (e) {
        key_code k = key_of(key_text + key_pos, (size_t)(e - key_text - key_pos));
        // An unknown name leaves key_pos just after the <, so a bracketed b is typed as three
        // separate characters.
        if (k != -2) {
          key_pos = (size_t)(e - key_text) + 1;
          return k;
        }
      }
    }
    return ch;
  }
  return -2;
}

void scroll_up() {
  memmove(term_grid, term_grid + term_cols, (size_t)(term_rows - 1) * term_cols);
  memset(term_grid + (size_t)(term_rows - 1) * term_cols, ' ', (size_t)term_cols);
}

void newline() {
  term_col = 0;
  if (term_row == term_rows - 1) scroll_up();
  else ++term_row;
}

void put_cell(unsigned char c) {
  // Wrapping waits for the next character: after 80 characters on an 80-column row the column is
  // 80, and a carriage return still goes back to the start of that row.
  if (term_col >= term_cols) {
    newline();
    input_column = 0;
  }
  term_grid[(size_t)term_row * term_cols + term_col] = c;
  ++term_col;
}

bool ring_push(key_code k) {
  int next = ring_write + 1 == 255 ? 0 : ring_write + 1;
  if (next == ring_read) return false;
  ring[ring_write] = k;
  ring_write = next;
  return true;
}

key_code ring_pop() {
  key_code k = ring[ring_read];
  ring_read = ring_read + 1 == 255 ? 0 : ring_read + 1;
  return k;
}

bool ring_empty() { return ring_read == ring_write; }

void echo_key(key_code k) {
  char c = (char)(k & 0xFF);
  term_output(&c, 1);
}

// One typed key through the line discipline.
void discipline(key_code k) {
  // Ctrl-C never enters the ring. In canonical mode the half-typed line is thrown away before the
  // signal is raised, as a handler may not come back here.
  if (term_mode.isig && k == 3) {
    if (term_mode.canonical) {
      ring_read = ring_write = 0;
      term_output("\n", 1);
      input_column = term_col;
    }
    raise(SIGINT);
    return;
  }
  if (term_mode.isig && k == 26) {
    // Only a program that handles the stop signal gets it.
    struct sigaction sa;
    if (sigaction(SIGTSTP, 0, &sa) == 0 && sa.sa_handler != SIG_DFL) raise(SIGTSTP);
    return;
  }
  if (!term_mode.canonical) {
    // Keys are not echoed in this mode, whatever the echo flag says.
    ring_push(k);
    return;
  }
  // Has to precede the test for 10 below, or Return would not end the line.
  if (k == 13 && term_mode.icrnl) k = 10;
  if (k == 24) {
    ring_read = ring_write = 0;
    for (int c = input_column; c < term_cols; ++c) term_grid[(size_t)term_row * term_cols + c] = ' ';
    term_col = input_column;
    return;
  }
  if (k == 8) {
    if (ring_empty()) return;
    ring_write = ring_write == 0 ? 254 : ring_write - 1;
    if (term_mode.echo) term_output("\b \b", 3);
    return;
  }
  if (k == 10) {
    ring_push(k);
    line_wait = false;
    if (term_mode.echo) echo_key(k);
    return;
  }
  // Ends the wait without storing a key, so on an empty line m_altread returns 0, which a reader
  // takes as end of file.
  if (k == 4) {
    line_wait = false;
    return;
  }
  ring_push(k);
  // The difference goes negative once the write index has wrapped: 3 - 250 + 255 is 8 keys. At 254
  // the ring is full and further keys would be dropped, so the reader is let go without a line
  // end.
  int used = ring_write - ring_read;
  if (used < 0) used += 255;
  if (used >= 254) line_wait = false;
  if (term_mode.echo && k < 256) echo_key(k);
}

// Types the next key of the file; at a dump, shows the screen first.
void type_next() {
  key_code k;
  while ((k = next_file_key()) == DUMP) term_dump();
  if (k == -2) {
    // If editor_exit asks for another key, control comes back here with the flag set and the
    // process exits at once instead of recursing.
    if (!out_of_keys) {
      out_of_keys = true;
      const char *msg = "quavt: out of keys\r\n";
      real_write(2, msg, (int)strlen(msg));
      editor_exit(3);
    }
    exit(3);
  }
  discipline(k);
}

}  // namespace

void real_write(int fd, const char *text, int n) {
  if (!model_on) {
    write(fd, text, (unsigned)n);
    return;
  }
  DWORD done;
  WriteFile(real_handles[fd], text, (DWORD)n, &done, 0);
}

void term_init(void) {
  term_rows = env_size("LINES", 25);
  term_cols = env_size("COLUMNS", 80);
  term_grid = (unsigned char *)malloc((size_t)term_rows * term_cols);
  memset(term_grid, ' ', (size_t)term_rows * term_cols);
  const char *path = getenv("QUAVT_KEYS");
  if (!path || !*path) return;
  model_on = 1;
  // The saved handles must be in place before load_keys, which reports its failures through
  // real_write.
  for (int i = 0; i < 3; ++i) {
    real_handles[i] = m_fdtab[i];
    m_fdtab[i] = INVALID_HANDLE_VALUE;
  }
  load_keys(path);
}

void term_move(int row, int col) {
  term_row = row < 0 ? 0 : row >= term_rows ? term_rows - 1 : row;
  term_col = col < 0 ? 0 : col >= term_cols ? term_cols - 1 : col;
}

void term_output(const char *buf, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)buf[i];
    switch (c) {
      case 7: log_event("beep"); break;
      case 8:
        // Stops at the start of the typed line, not at the left edge.
        if (term_col > input_column) --term_col;
        break;
      case 9: {
        // The next multiple of 8: from column 10 the tab writes blanks up to 16. A tab that would
        // run past the right edge ends at the start of the next row.
        int next = (term_col / 8 + 1) * 8;
        while (term_col < next) {
          if (term_col >= term_cols) {
            newline();
            input_column = 0;
            break;
          }
          put_cell(' ');
        }
        break;
      }
      case 10: newline(); break;
      case 13: term_col = 0; break;
      default: put_cell(c); break;
    }
  }
}

void term_set_mode(const struct term_settings *mode) { term_mode = *mode; }

// Types from the file until the ring holds a key, since a typed key may go to a signal and leave
// nothing. Even in canonical mode it returns with the first key, without waiting for a line's end.
key_code term_read_key(void) {
  if (!model_on) return -1;
  while (ring_empty()) type_next();
  return ring_pop();
}

int term_push_key(key_code key) {
  if (!model_on) return 0;
  return ring_push(key) ? 1 : 0;
}

void term_dump(void) {
  char line[520];
  for (int r = 0; r < term_rows; ++r) {
    int n = term_cols;
    const unsigned char *row = term_grid + (size_t)r * term_cols;
    while (n > 0 && row[n - 1] == ' ') --n;
    memcpy(line, row, (size_t)n);
    line[n++] = '\r';
    line[n++] = '\n';
    real_write(1, line, n);
  }
  // The last line gives the cursor's row and column, both counted from 0.
  int n = snprintf(line, sizeof line, "== %d %d\r\n", term_row, term_col);
  real_write(1, line, n);
}

// ---------------------------------------------------------------- descriptors

extern "C" int isatty(int fd) { return model_on && fd >= 0 && fd <= 2; }

extern "C" int m_altread(int fd, void *buf, unsigned n) {
  if (!model_on || fd != 0) {
    errno = 6;
    return -1;
  }
  char *out = (char *)buf;
  unsigned got = 0;
  // Raw reads block until all n bytes are there, each taken from the low 8 bits of a key.
  if (!term_mode.canonical) {
    while (got < n) out[got++] = (char)(term_read_key() & 0xFF);
    return (int)got;
  }
  while (got < n && !ring_empty()) out[got++] = (char)(ring_pop() & 0xFF);
  if (got == n) return (int)n;
  // What an earlier read left was taken first; a new line is typed only when that did not fill the
  // buffer. discipline clears line_wait at the end of a line, at Ctrl-D or when the ring is full.
  line_wait = true;
  input_column = term_col;
  while (line_wait) type_next();
  while (got < n && !ring_empty()) out[got++] = (char)(ring_pop() & 0xFF);
  return (int)got;
}

extern "C" int m_altwrite(int fd, const void *buf, unsigned n) {
  if (!model_on || fd < 1 || fd > 2) {
    errno = 6;
    return -1;
  }
  term_output((const char *)buf, (int)n);
  return (int)n;
}

extern "C" int read_stdin_key(void) {
  if (!model_on) return 0;
  return term_read_key();
}

int console_size(int *rows, int *cols) {
  if (rows) *rows = term_rows;
  if (cols) *cols = term_cols;
  return 0;
}

int push_console_key(int fd, key_code key) {
  (void)fd;
  return term_push_key(key);
}

// Keys still in the file do not count; they are typed only when something waits for one.
int stdin_key_ready(void) { return model_on && !ring_empty(); }
